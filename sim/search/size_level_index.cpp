// The size-level index of the fast contact search (see size_level_index.h).
#include "sim/search/size_level_index.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace caloria::fastsearch {

namespace {

// A cell is this many radii of its level's widest ball wide.
constexpr double cellPerRadius = 4.0;

int32_t rowOfCell(const SizeLevelIndex& index, int32_t slot, int32_t cell) {
    const Level& level = index.levels[index.entries[slot].level];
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

// Whether the entry lies within reach of the gathering point: the disc test
// of the pair, widened by the margin and the slack. Written without branches
// by the callers: which entries pass cannot be predicted, and a scan sees many.
inline bool withinReach(const Gather& g, const Entry& e, double ownReach) {
    const double dx = e.x - g.x;
    const double dy = e.y - g.y;
    const double reach = (ownReach + std::fabs(e.radius)) * reachScale + g.slack;
    return dx * dx + dy * dy <= reach * reach;
}

}  // namespace

void reserveIndex(SizeLevelIndex& index, size_t count) {
    ensureSize(index.entries, count);
    ensureSize(index.awayCell, count);
    ensureSize(index.awayPrevious, count);
    ensureSize(index.irregularInBin, binCount);
    const size_t cellLimit = cellLimitFor(count);
    ensureSize(index.cellStart, cellLimit);
    ensureSize(index.cellFill, cellLimit);
    ensureSize(index.awayHead, cellLimit);
    ensureSize(index.awayInRow, cellLimit);
}

void placeLevel(RoomSize room, Level& level, int32_t firstCell, int32_t firstRow) {
    const double w = room.halfWidth;
    const double h = room.halfHeight;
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
    const int32_t cell = cellAt(index.levels[e.level], e.x, e.y);
    if (e.place == Place::Irregular) {
        index.irregularInBin[e.filed] -= 1;
    } else if (e.place == Place::Away) {
        if (cell == index.awayCell[slot]) return;
        removeAway(index, slot);
    } else if (cell == e.homeCell) {
        return;
    }
    if (cell == e.homeCell) {
        e.place = Place::Home;
    } else {
        addAway(index, slot, cell);
    }
}

int32_t buildIndex(SizeLevelIndex& index, RoomSize room, std::span<Staged> staged, std::span<const int32_t> filedOf,
                   std::span<int32_t> slotOf, int32_t binsUsed, double widest, std::span<const Base> bases) {
    assert(staged.size() == filedOf.size() && slotOf.size() == filedOf.size());
    const int32_t n = static_cast<int32_t>(filedOf.size());
    // Radii are fixed for the sweep: group them by size, the widest first.
    // Tallied in locals: the compiler cannot keep the levels' own fields in
    // registers across the stores of the loop.
    int32_t members[maxLevels] = {};
    double maxRadius[maxLevels] = {};
    for (int32_t i = 0; i < n; ++i) {
        const double r = staged[i].radius;
        if (filedOf[i] == unfiled || !regular(r)) continue;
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
        placeLevel(room, level, cells, cellRows);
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
    std::fill(index.irregularInBin.begin(), index.irregularInBin.begin() + binsUsed, 0);
    int32_t held = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (filedOf[i] == unfiled) continue;
        Staged& b = staged[i];
        if (regular(b.x) && regular(b.y) && regular(b.radius)) {
            const int level = levelFor(b.radius, widest);
            b.cell = cellAt(index.levels[level], b.x, b.y);
            b.level = static_cast<uint8_t>(level);
            index.cellStart[b.cell + 1] += 1;
            ++held;
        } else {
            b.cell = none;
            b.level = regular(b.radius) ? static_cast<uint8_t>(levelFor(b.radius, widest)) : 0;
            index.irregularInBin[filedOf[i]] += 1;
        }
    }
    for (int32_t c = 0; c < cells; ++c) index.cellStart[c + 1] += index.cellStart[c];
    std::copy(index.cellStart.begin(), index.cellStart.begin() + cells, index.cellFill.begin());
    int32_t irregularSlot = held;
    for (int32_t i = 0; i < n; ++i) {
        slotOf[i] = none;
        const int32_t f = filedOf[i];
        if (f == unfiled) continue;
        const Staged& b = staged[i];
        const bool inCell = b.cell != none;
        const int32_t slot = inCell ? index.cellFill[b.cell]++ : irregularSlot++;
        const Base base = bases.empty() ? Base{0.0, 0.0, 0.0, false} : bases[i];
        index.entries[slot] = Entry{b.x,
                                    b.y,
                                    b.radius,
                                    base.x,
                                    base.y,
                                    i,
                                    f,
                                    none,
                                    none,
                                    b.cell,
                                    inCell ? Place::Home : Place::Irregular,
                                    b.level,
                                    base.listed && base.radius == b.radius,
                                    false};
        index.awayCell[slot] = none;
        slotOf[i] = slot;
    }
    index.slotCount = irregularSlot;
    std::fill(index.awayHead.begin(), index.awayHead.begin() + cells, none);
    std::fill(index.awayInRow.begin(), index.awayInRow.begin() + cellRows, 0);
    return held;
}

// Every ball of the searched chains, of higher rank, that the ball could
// touch from anywhere within margin of where it stands. Home cells are
// scanned in runs for balls within reach (without branches), the few of those
// are then checked for chain and rank; the away lists of the rows that have
// any are walked cell by cell.
int32_t gatherFromIndex(const SizeLevelIndex& index, int32_t* candidates, const Gather& g, double ownReach,
                        double margin, Near* near, int64_t& metAway) {
    const Entry* const entries = index.entries.data();
    int32_t nearCount = 0;
    int32_t candidateCount = 0;
    for (const Level& level : index.levels) {
        if (level.members == 0) continue;
        const double reach = (ownReach + level.maxRadius + margin) * reachScale + reachSlack;
        const CellRange cells = cellsAround(level, g.x, g.y, reach);
        for (int32_t r = cells.r0; r <= cells.r1; ++r) {
            const int32_t rowCell = level.firstCell + r * level.columns;
            const int32_t end = index.cellStart[rowCell + cells.c1 + 1];
            for (int32_t slot = index.cellStart[rowCell + cells.c0]; slot < end; ++slot) {
                candidates[candidateCount] = slot;
                candidateCount += static_cast<int32_t>(withinReach(g, entries[slot], ownReach));
            }
            if (index.awayInRow[level.firstRow + r] == 0) continue;
            for (int32_t c = cells.c0; c <= cells.c1; ++c) {
                for (int32_t slot = index.awayHead[rowCell + c]; slot != none; slot = entries[slot].nextAway) {
                    const Entry& e = entries[slot];
                    if (withinReach(g, e, ownReach)) {
                        metAway += 1;
                        nearCount = keepIfAhead(g, e.filed, e.item, slot, e.x, e.y, e.radius, near, nearCount);
                    }
                }
            }
        }
    }
    for (int32_t k = 0; k < candidateCount; ++k) {
        const int32_t slot = candidates[k];
        const Entry& e = entries[slot];
        // A ball that has left its home cell is met through its away list.
        if (e.place == Place::Home) nearCount = keepIfAhead(g, e.filed, e.item, slot, e.x, e.y, e.radius, near, nearCount);
    }
    return nearCount;
}

}  // namespace caloria::fastsearch
