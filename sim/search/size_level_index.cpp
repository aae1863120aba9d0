// The size-level index of the fast contact search: every ball the index can
// hold, filed at the start of a sweep in the cell of its size level that holds
// its centre, and kept current as balls move. A ball that leaves its home cell
// stays in the cell's run of slots (passed over there) and joins the away list
// of the cell where it is now.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sim/search/fast_search_parts.h"

namespace caloria::fastsearch {

namespace {

// A cell is this many radii of its level's widest ball wide.
constexpr double cellPerRadius = 4.0;

int32_t rowOfCell(const SizeLevelIndex& index, int32_t slot, int32_t cell) {
    const Level& level = index.levels[index.levelOf[slot]];
    return level.firstRow + (cell - level.firstCell) / level.columns;
}

void addAway(SizeLevelIndex& index, int32_t slot, int32_t cell) {
    const int32_t head = index.awayHead[cell];
    index.entries[slot].nextAway = head;
    index.entries[slot].place = Place::Away;
    index.awayPrevious[slot] = none;
    if (head != none) index.awayPrevious[head] = slot;
    index.awayHead[cell] = slot;
    index.awayCell[slot] = cell;
    index.awayInRow[rowOfCell(index, slot, cell)] += 1;
}

// Takes the entry out of its away list; the caller says where it is now.
void removeAway(SizeLevelIndex& index, int32_t slot) {
    const int32_t cell = index.awayCell[slot];
    const int32_t previous = index.awayPrevious[slot];
    const int32_t next = index.entries[slot].nextAway;
    if (previous == none) {
        index.awayHead[cell] = next;
    } else {
        index.entries[previous].nextAway = next;
    }
    if (next != none) index.awayPrevious[next] = previous;
    index.entries[slot].nextAway = none;
    index.awayCell[slot] = none;
    index.awayInRow[rowOfCell(index, slot, cell)] -= 1;
}

}  // namespace

size_t cellLimitFor(size_t count) {
    // A level has at most cellsPerBall a ball and nine more; the movers' grid
    // is one such level.
    return static_cast<size_t>(cellsPerBall) * count + 9 * static_cast<size_t>(maxLevels) + 1;
}

void reserveIndex(SizeLevelIndex& index, size_t count) {
    ensureSize(index.entries, count);
    ensureSize(index.homeCell, count);
    ensureSize(index.awayCell, count);
    ensureSize(index.awayPrevious, count);
    ensureSize(index.levelOf, count);
    ensureSize(index.irregularInBin, binCount);
    const size_t cellLimit = cellLimitFor(count);
    ensureSize(index.cellStart, cellLimit);
    ensureSize(index.cellFill, cellLimit);
    ensureSize(index.awayHead, cellLimit);
    ensureSize(index.awayInRow, cellLimit);
}

void placeLevel(const SimulationState& state, Level& level, int32_t firstCell, int32_t firstRow) {
    const double w = state.halfWidth;
    const double h = state.halfHeight;
    // Radii below a quarter of a pixel get cells of a pixel; and no level
    // gets more cells than a few per ball, however small its balls.
    double cell = std::max(cellPerRadius * level.maxRadius, 1.0);
    // At least the 3 x 3 cells that any cell width leaves, so the widening ends.
    const double cap = cellsPerBall * static_cast<double>(level.members) + 9.0;
    double columns = 0.0, rows = 0.0;
    for (;;) {
        columns = std::ceil((w + w + cell + cell) / cell);
        rows = std::ceil((h + h + cell + cell) / cell);
        if (columns * rows <= cap) break;
        cell *= 1.25;
    }
    level.originX = -w - cell;
    level.originY = -h - cell;
    level.inverseCell = 1.0 / cell;
    level.columns = static_cast<int32_t>(columns);
    level.rows = static_cast<int32_t>(rows);
    level.columnsLimit = columns;
    level.rowsLimit = rows;
    level.firstCell = firstCell;
    level.firstRow = firstRow;
}

void refileEntry(SizeLevelIndex& index, int32_t slot) {
    Entry& e = index.entries[slot];
    if (!(regular(e.x) && regular(e.y) && regular(e.radius))) {
        if (e.place == Place::Irregular) return;
        if (e.place == Place::Away) removeAway(index, slot);
        e.place = Place::Irregular;
        index.irregularInBin[e.filed] += 1;
        return;
    }
    const int32_t cell = cellAt(index.levels[index.levelOf[slot]], e.x, e.y);
    if (e.place == Place::Irregular) {
        index.irregularInBin[e.filed] -= 1;
    } else if (e.place == Place::Away) {
        if (cell == index.awayCell[slot]) return;
        removeAway(index, slot);
    } else if (cell == index.homeCell[slot]) {
        return;
    }
    if (cell == index.homeCell[slot]) {
        e.place = Place::Home;
    } else {
        addAway(index, slot, cell);
    }
}

int32_t buildIndex(Session& s, double widest) {
    SizeLevelIndex& index = s.index;
    const int32_t n = s.count;
    // Radii are fixed for the sweep: group them by size, the widest first.
    // Tallied in locals: the compiler cannot keep the levels' own fields in
    // registers across the stores of the loop.
    int32_t members[maxLevels] = {};
    double maxRadius[maxLevels] = {};
    for (int32_t i = 0; i < n; ++i) {
        const double r = s.staged[i].radius;
        if (s.filedOf[i] == unfiled || !regular(r)) continue;
        const int level = levelFor(r, widest);
        members[level] += 1;
        maxRadius[level] = std::max(maxRadius[level], std::fabs(r));
    }
    for (int level = 0; level < maxLevels; ++level) {
        index.levels[level] = Level{};
        index.levels[level].members = members[level];
        index.levels[level].maxRadius = maxRadius[level];
    }
    int32_t cells = 0;
    int32_t cellRows = 0;
    for (Level& level : index.levels) {
        if (level.members == 0) continue;
        placeLevel(*s.state, level, cells, cellRows);
        cells += level.columns * level.rows;
        cellRows += level.rows;
    }
    ensureSize(index.cellStart, static_cast<size_t>(cells) + 1);
    ensureSize(index.cellFill, static_cast<size_t>(cells));
    ensureSize(index.awayHead, static_cast<size_t>(cells));
    ensureSize(index.awayInRow, static_cast<size_t>(cellRows));

    // Slots in cell order (a counting sort); balls the index cannot hold come
    // last and belong to no cell.
    std::fill(index.cellStart.begin(), index.cellStart.begin() + cells + 1, 0);
    std::fill(index.irregularInBin.begin(), index.irregularInBin.begin() + s.binsUsed, 0);
    int32_t held = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (s.filedOf[i] == unfiled) continue;
        Staged& b = s.staged[i];
        if (regular(b.x) && regular(b.y) && regular(b.radius)) {
            const int level = levelFor(b.radius, widest);
            b.cell = cellAt(index.levels[level], b.x, b.y);
            b.level = static_cast<uint8_t>(level);
            index.cellStart[b.cell + 1] += 1;
            ++held;
        } else {
            b.cell = none;
            b.level = regular(b.radius) ? static_cast<uint8_t>(levelFor(b.radius, widest)) : 0;
            index.irregularInBin[s.filedOf[i]] += 1;
        }
    }
    for (int32_t c = 0; c < cells; ++c) index.cellStart[c + 1] += index.cellStart[c];
    std::copy(index.cellStart.begin(), index.cellStart.begin() + cells, index.cellFill.begin());
    int32_t irregularSlot = held;
    for (int32_t i = 0; i < n; ++i) {
        s.slotOf[i] = none;
        const int32_t f = s.filedOf[i];
        if (f == unfiled) continue;
        const Staged& b = s.staged[i];
        const bool inCell = b.cell != none;
        const int32_t slot = inCell ? index.cellFill[b.cell]++ : irregularSlot++;
        index.homeCell[slot] = b.cell;
        index.levelOf[slot] = b.level;
        index.entries[slot] = Entry{b.x, b.y, b.radius, i, f, none, inCell ? Place::Home : Place::Irregular};
        index.awayCell[slot] = none;
        s.slotOf[i] = slot;
    }
    std::fill(index.awayHead.begin(), index.awayHead.begin() + cells, none);
    std::fill(index.awayInRow.begin(), index.awayInRow.begin() + cellRows, 0);
    return held;
}

}  // namespace caloria::fastsearch
