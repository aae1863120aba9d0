/*
 * Turns samples and window averages into CSV text held in one string. Each writer starts with its
 * header, then makes one Row per record, which places the commas and ends the line. The series
 * takes its header and values from the column table, while the profile and field spell out theirs
 * by hand.
 */
#include "stats/csv.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "stats/columns.h"

namespace caloria {

// The order of these names must match the chain of calls in profileCsv; nothing checks it.
const char* const profileCsvHeader = "band,height,balls,area_fraction,t_mean,vx_mean,vy_mean";
const char* const fieldCsvHeader = "column,row,balls,t_mean,vx_mean,vy_mean";

namespace {

// The shortest form that %.17g would give, the same on every platform and in
// every locale.
void appendNumber(std::string& out, double value) {
    // The comma is already written by then, so returning here leaves an empty field and later
    // columns stay in place.
    if (std::isnan(value)) return;
    char buffer[32];
    // At most 24 characters come out (sign, 17 digits, point, exponent such as e-308), so the
    // buffer cannot overflow.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17).ptr;
    out.append(buffer, end);
}

void appendWhole(std::string& out, int64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// One row, its fields in order; the line ends when the row is done.
class Row {
public:
    explicit Row(std::string& out) : out_(out) {}
    // A temporary Row ends its line at the end of the full statement, a named one at the end of
    // its block. A copy would add a second line end, hence the deleted copying.
    ~Row() { out_ += '\n'; }
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
    Row& whole(int64_t value) {
        separate();
        appendWhole(out_, value);
        return *this;
    }
    Row& number(double value) {
        separate();
        appendNumber(out_, value);
        return *this;
    }

private:
    void separate() {
        if (!first_) out_ += ',';
        first_ = false;
    }
    std::string& out_;
    bool first_ = true;
};

}  // namespace

double bandHeight(int band) {
    // The room is 20 * 30 = 600 pixels high and bands count from the ceiling: band 0 gives 590,
    // band 29 gives 10.
    return fieldRows * fieldCellSize - (band * profileBandHeight + profileBandHeight / 2.0);
}

std::string seriesCsvHeader() {
    std::string header;
    for (const SeriesColumn& column : seriesColumns) {
        if (!header.empty()) header += ',';
        header += column.name;
    }
    return header;
}

std::string seriesCsv(const std::vector<Sample>& series) {
    std::string out = seriesCsvHeader();
    out += '\n';
    for (const Sample& s : series) {
        Row row(out);
        for (const SeriesColumn& column : seriesColumns) {
            const double value = column.value(s);
            if (column.whole) {
                // The count passed through a double, which is exact up to 2^53.
                row.whole(static_cast<int64_t>(value));
            } else {
                row.number(value);
            }
        }
    }
    return out;
}

std::string profileCsv(const Averages& averages) {
    std::string out = profileCsvHeader;
    out += '\n';
    for (size_t i = 0; i < averages.profile.size(); ++i) {
        const BandMeans& m = averages.profile[i];
        const int band = static_cast<int>(i);
        Row(out)
            .whole(band)
            .number(bandHeight(band))
            .number(m.balls)
            .number(m.areaFraction)
            .number(m.tMean)
            .number(m.vxMean)
            .number(m.vyMean);
    }
    return out;
}

std::string fieldCsv(const Averages& averages) {
    std::string out = fieldCsvHeader;
    out += '\n';
    for (size_t i = 0; i < averages.field.size(); ++i) {
        const BandMeans& m = averages.field[i];
        // Undoes the row-major index: entry 85 is column 5, row 2.
        Row(out)
            .whole(static_cast<int64_t>(i % fieldColumns))
            .whole(static_cast<int64_t>(i / fieldColumns))
            .number(m.balls)
            .number(m.tMean)
            .number(m.vxMean)
            .number(m.vyMean);
    }
    return out;
}

}  // namespace caloria
