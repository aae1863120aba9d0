#pragma once
// The statistics as CSV text: a header row of the column names, then one row
// per sample, band or cell. Numbers are written with 17 significant digits,
// so they read back exactly; a value that is not a number is an empty field.
#include <string>
#include <vector>

#include "stats/measures.h"

namespace caloria {

// The header rows, without their line ends; the series' from its table of
// columns (stats/columns.h).
std::string seriesCsvHeader();
extern const char* const profileCsvHeader;
extern const char* const fieldCsvHeader;

std::string seriesCsv(const std::vector<Sample>& series);
std::string profileCsv(const Averages& averages);
std::string fieldCsv(const Averages& averages);

// Height above the floor, in pixels, of the middle of a band of the profile.
double bandHeight(int band);

}  // namespace caloria
