#pragma once
// The columns of a run's time series, declared once: the CSV's header and
// rows, the report's charts, the sweep's summary and the merges of a bounded
// series all read this table. A new measure is a field of Sample
// (stats/measures.h), its line in the one walk over the balls
// (stats/sampler.cpp) and a row here.
#include <array>
#include <cstdint>
#include <string>

#include "stats/measures.h"

namespace caloria {

// How a bounded series (stats/sample_store.h) merges a column of two
// neighbouring samples into one.
enum class Merge {
    Last,     // the later sample's: step, time, balls
    Mean,     // the mean weighted by how many samples each stands for
    Lowest,   // the lower of the two
    Highest,  // the higher
    Sum,      // added up: what happened between samples (the heat budget)
};

// A column's field of Sample: a real, a real of its heat budget, or a count.
class SampleField {
public:
    constexpr SampleField(double Sample::*real) : real_(real) {}
    constexpr SampleField(double HeatBudget::*budget) : budget_(budget) {}
    constexpr SampleField(int64_t Sample::*count) : count_(count) {}

    constexpr bool whole() const { return count_ != nullptr; }
    double get(const Sample& s) const {
        return real_ != nullptr ? s.*real_ : budget_ != nullptr ? s.budget.*budget_ : static_cast<double>(s.*count_);
    }
    // The real field itself; null for a count.
    double* at(Sample& s) const {
        return real_ != nullptr ? &(s.*real_) : budget_ != nullptr ? &(s.budget.*budget_) : nullptr;
    }

private:
    double Sample::*real_ = nullptr;
    double HeatBudget::*budget_ = nullptr;
    int64_t Sample::*count_ = nullptr;
};

struct SeriesColumn {
    constexpr SeriesColumn(const char* name, const char* unit, const char* meaning, SampleField field, Merge merge)
        : name(name), unit(unit), meaning(meaning), field(field), merge(merge), whole(field.whole()) {}

    const char* name;     // the CSV's header, e.g. "t_mean"
    const char* unit;     // "°C", "px/s", "" for a count
    const char* meaning;  // one line for the help and the manual
    SampleField field;
    Merge merge;
    bool whole;  // written as an integer

    double value(const Sample& s) const { return field.get(s); }
};

extern const std::array<SeriesColumn, 20> seriesColumns;

// The column of that name, or null.
const SeriesColumn* findSeriesColumn(const std::string& name);

}  // namespace caloria
