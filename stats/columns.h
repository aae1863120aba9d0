#pragma once
// The columns of a run's time series, declared once: the CSV's header and
// rows, the report's charts and the sweep's summary all read this table. A
// new measure is a field of Sample (stats/measures.h), its line in the one
// walk over the balls (stats/sampler.cpp) and a row here.
#include <array>
#include <string>

#include "stats/measures.h"

namespace caloria {

struct SeriesColumn {
    const char* name;     // the CSV's header, e.g. "t_mean"
    const char* unit;     // "°C", "px/s", "" for a count
    const char* meaning;  // one line for the help and the manual
    double (*value)(const Sample&);
    bool whole;  // written as an integer
};

extern const std::array<SeriesColumn, 20> seriesColumns;

// The column of that name, or null.
const SeriesColumn* findSeriesColumn(const std::string& name);

}  // namespace caloria
