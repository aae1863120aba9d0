// The searches of the fast contact search: the walks of the chains, over
// their copies or the chains themselves, and the gather-and-replay kernel of
// a search whose chains are long. That one gathers, from the neighbour lists
// or from the cells of the size-level index, every ball of the searched
// chains that could touch the searching ball while it stays near where it
// stands, sorts them into the chain walk's order and replays the walk over
// just them. When a push carries the ball beyond what the gathering can vouch
// for, it gathers again around the ball's new place, from the next rank on.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "sim/contact.h"
#include "sim/search/session.h"

namespace caloria::fastsearch {

namespace {

// The slack, in radii of the searching ball, that lets it move by its pushes
// without the balls around it being gathered again.
constexpr double marginPerRadius = 0.25;
// Gatherings this small are sorted by insertion.
constexpr int32_t insertionSortLimit = 16;
// How far, in radii of the searching ball, a walk over the copies lets it
// drift from where it found the positions near it before finding them again.
constexpr double driftPerRadius = 0.25;

void insertionSort(Near* begin, Near* end) {
    for (Near* i = begin + 1; i < end; ++i) {
        const Near f = *i;
        Near* j = i;
        while (j > begin && (j - 1)->rank > f.rank) {
            *j = *(j - 1);
            --j;
        }
        *j = f;
    }
}

// Asks for the lines of the balls gathered that touch the searching ball
// where it stands, which its walk will mostly meet: first where each is
// found, then the ball itself, so that the reads overlap instead of each
// waiting for the one before. Only speed depends on this. (partners has room
// for every ball gathered.)
void askForPartners(const Session& s, const Ball& ball, const Near* near, int32_t nearCount, int32_t* partners) {
    int32_t count = 0;
    for (int32_t k = 0; k < nearCount; ++k) {
        const Near& c = near[k];
        if (!touching(contactTest(ball.x, ball.y, ball.radius, c.x, c.y, c.radius))) continue;
        prefetch(&s.balls[c.item]);
        partners[count++] = c.item;
    }
    for (int32_t k = 0; k < count; ++k) {
        // What a meeting reads and writes of a ball may span two lines.
        const Ball* other = s.balls[partners[k]];
        prefetch(&other->x);
        prefetch(&other->temperature);
    }
}

}  // namespace

void gatherAndReplay(Session& s, Ball& ball, int32_t self, const SearchedBins& searched) {
    const SimulationState& state = *s.state;
    const double ownRadius = ball.radius;
    const double ownReach = std::fabs(ownRadius);
    // How far the ball's own pushes may carry it before the balls gathered
    // around it no longer include every ball it could touch.
    const double margin = ownReach * marginPerRadius;
    // Anywhere within margin of where it stands lies within this of it.
    const double diagonal = margin * 1.5 + reachSlack;
    Gather g{0.0, 0.0, {noSearchedBin, noSearchedBin, noSearchedBin, noSearchedBin}, -1, s.count, diagonal};
    std::copy(searched.bins, searched.bins + searched.count, g.order);
    Near* const near = s.near.data();
    bool viaLists = s.lists.state == ListsState::Valid && trusted(s.lists, self, ball);
    for (;;) {
        g.x = ball.x;
        g.y = ball.y;
        if (!(regular(g.x) && regular(g.y))) {
            s.counts.fallBack += 1;
            walkChains(s, ball, self, searched, g.after);
            return;
        }
        const int32_t nearCount =
            viaLists ? gatherFromLists(s.lists, s.index, {s.slotOf.data(), static_cast<size_t>(s.count)}, ballsOf(s),
                                       filedOfBalls(s), g, ball, self, near)
                     : gatherFromIndex(s.index, s.candidates.data(), g, ownReach, margin, near, s.counts.metAway);
        if (nearCount <= insertionSortLimit) {
            insertionSort(near, near + nearCount);
        } else {
            std::sort(near, near + nearCount, [](const Near& a, const Near& b) { return a.rank < b.rank; });
        }
        // (The balls a list names were asked for ahead of the search.)
        if (s.count >= s.askAheadFrom && !viaLists) askForPartners(s, ball, near, nearCount, s.candidates.data());
        // The chain walk over just these balls. One not yet met has not moved
        // since it was gathered, so its copy is its place.
        bool strayed = false;
        for (int32_t k = 0; k < nearCount; ++k) {
            const Near& c = near[k];
            // Every move during the sweep was reported, so what was gathered
            // is where the ball is.
            assert(c.item == self || (samePlace(c.x, s.balls[c.item]->x) && samePlace(c.y, s.balls[c.item]->y)));
            // A ball always touches itself: its offset is 0 and its radius a
            // number.
            if (c.item != self && !touching(contactTest(ball.x, ball.y, ownRadius, c.x, c.y, c.radius))) continue;
            g.after = c.rank;
            if (c.item == self) {
                collideSelf(state, ball);
                continue;  // a ball met by itself stays where it is
            }
            // The gathered place is the partner's, to the bit: the ball's
            // next test need not wait for the partner's own lines.
            Ball& other = *s.balls[c.item];
            collideAt(state, ball, ball.x, ball.y, ownRadius, other, c.x, c.y, c.radius);
            refreshGathered(s, c.item, c.slot, other);
            // The ball's own entry can wait: its own meeting needs no place,
            // and only a new gathering, or the next search once the ball has
            // moved on, looks it up.
            const bool within = viaLists ? trusted(s.lists, self, ball)
                                         : std::fabs(ball.x - g.x) <= margin && std::fabs(ball.y - g.y) <= margin;
            if (!within) {
                strayed = true;  // gather again around where it now stands
                break;
            }
        }
        if (!strayed) {
            s.counts.indexed += 1;
            if (viaLists) s.counts.listed += 1;
            return;
        }
        s.counts.regathered += 1;
        viaLists = false;
        refresh(s, self);
    }
}

namespace {

// How a walk over the copies finds the next touching position: two at a
// time, on any machine with SSE2 (or one at a time without it).
struct PairedTests {
    static int32_t first(const ChainCopies& copies, int32_t from, int32_t end, double x, double y, double r) {
        return firstTouching(copies, from, end, x, y, r);
    }
    static uint64_t near(const ChainCopies& copies, int32_t from, int32_t end, double x, double y, double r,
                         double drift) {
        return nearPositions(copies, from, end, x, y, r, drift);
    }
};

#ifdef CALORIA_WIDE_TESTS
// Four at a time, inlined only into a walk compiled for AVX2.
struct WideTests {
    __attribute__((target("avx2"))) static int32_t first(const ChainCopies& copies, int32_t from, int32_t end,
                                                          double x, double y, double r) {
        return firstTouchingWide(copies, from, end, x, y, r);
    }
    __attribute__((target("avx2"))) static uint64_t near(const ChainCopies& copies, int32_t from, int32_t end,
                                                          double x, double y, double r, double drift) {
        return nearPositionsWide(copies, from, end, x, y, r, drift);
    }
};
#endif

// Every copy holds its ball's present place: makeCopies copied them, each
// ball a search moves is refreshed at once, and each ball's own move is
// refreshed before the next search. Only the searching ball's own copy may
// lag, and it is never read: a ball always touches itself. (Always inlined,
// so that each walk below is compiled for the machine its tests need.)
template <typename Tests>
#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline))
#endif
inline void walkCopies(Session& s, Ball& ball, int32_t self, const SearchedBins& searched) {
    makeSweepCopies(s);
    const SimulationState& state = *s.state;
    const ChainCopies& copies = s.copies;
    const int32_t* const binStart = copies.binStart.data();
    // The ball meets itself where its chain holds it, whatever its copy says.
    const int32_t own = s.filedOf[self] == unfiled ? none : copies.walkOf[self];
#ifndef NDEBUG
    // Every move during the sweep was reported, so every other copy is where
    // its ball is.
    for (int pos = 0; pos < searched.count; ++pos) {
        for (int32_t m = binStart[searched.bins[pos]]; m < binStart[searched.bins[pos] + 1]; ++m) {
            const Ball& other = *s.balls[copies.item[m]];
            assert(m == own || (samePlace(copies.x[m], other.x) && samePlace(copies.y[m], other.y)));
        }
    }
#endif
    const double ownRadius = ball.radius;
    double x = ball.x;
    double y = ball.y;
    // The walk over positions m..end, one first touching position after
    // another; valid for any values.
    auto walk = [&](int32_t m, int32_t end) {
        for (;;) {
            m = Tests::first(copies, m, end, x, y, ownRadius);
            if (m == end) return;
            // The copy is the partner's place and radius: its read of the
            // ball itself is off the path to the next test.
            const Centre now =
                collideAt(state, ball, x, y, ownRadius, *copies.ball[m], copies.x[m], copies.y[m], copies.radius[m]);
            refreshWalked(s, m);
            x = now.x;
            y = now.y;
            ++m;
        }
    };
    // Where each contact is found by itself, the search waits at each for the
    // pushes before to know where to look on, and the branch that finds it
    // is mispredicted. So while the ball stays within drift of where it
    // stood, the positions near that place are found at once (nearPositions)
    // and only those are tested, one by one; a push that carries it farther
    // finds them again from its new place. The drift trades tests of near
    // positions that turn out apart against finding them again.
    const double drift = std::fabs(ownRadius) * driftPerRadius;
    const double driftSquared = drift * drift;
    // The walk of a bin, positions m..end.
    auto walkBin = [&](int32_t m, const int32_t end) {
        while (m < end) {
            if (!(regular(x) && regular(y) && regular(ownRadius))) {
                if (own >= m && own < end) {
                    walk(m, own);
                    const Centre now = collideSelf(state, ball);
                    x = now.x;
                    y = now.y;
                    m = own + 1;
                }
                walk(m, end);
                return;
            }
            const double x0 = x, y0 = y;
            const int32_t first = m;
            uint64_t near = Tests::near(copies, first, end, x0, y0, ownRadius, drift);
            m = end - first < nearSpan ? end : first + nearSpan;
            // The ball meets itself where its chain holds it, whatever its
            // copy says.
            if (own >= first && own < m) near |= uint64_t{1} << (own - first);
            while (near != 0) {
                const int32_t p = first + __builtin_ctzll(near);
                near &= near - 1;
                Centre now;
                if (p == own) {
                    now = collideSelf(state, ball);
                } else {
                    if (!touching(contactTest(x, y, ownRadius, copies.x[p], copies.y[p], copies.radius[p]))) continue;
                    now = collideAt(state, ball, x, y, ownRadius, *copies.ball[p], copies.x[p], copies.y[p],
                                    copies.radius[p]);
                    refreshWalked(s, p);
                }
                x = now.x;
                y = now.y;
                const double ex = x - x0;
                const double ey = y - y0;
                if (!(ex * ex + ey * ey <= driftSquared)) {
                    m = p + 1;  // the rest from where it now stands
                    break;
                }
            }
        }
    };
    for (int pos = 0; pos < searched.count; ++pos) {
        const int32_t bin = searched.bins[pos];
        walkBin(binStart[bin], binStart[bin + 1]);
    }
}

void walkCopiesPaired(Session& s, Ball& ball, int32_t self, const SearchedBins& searched) {
    walkCopies<PairedTests>(s, ball, self, searched);
}

#ifdef CALORIA_WIDE_TESTS
// Flattened: the wide tests can be inlined into nothing compiled for less.
__attribute__((target("avx2"), flatten)) void walkCopiesWide(Session& s, Ball& ball, int32_t self,
                                                    const SearchedBins& searched) {
    walkCopies<WideTests>(s, ball, self, searched);
}
#endif

}  // namespace

void walkShortChains(Session& s, Ball& ball, int32_t self, const SearchedBins& searched) {
#ifdef CALORIA_WIDE_TESTS
    if (s.wideTests) {
        walkCopiesWide(s, ball, self, searched);
        return;
    }
#endif
    walkCopiesPaired(s, ball, self, searched);
}

// A pair that collide would find apart it would leave as it is, so it is not
// called for one.
void walkChains(Session& s, Ball& ball, int32_t self, const SearchedBins& searched, int64_t after) {
    makeSweepCopies(s);
    const SimulationState& state = *s.state;
    const int32_t n = s.count;
    for (int pos = 0; pos < searched.count; ++pos) {
        const int32_t bin = searched.bins[pos];
        for (int32_t m = s.copies.binStart[bin]; m < s.copies.binStart[bin + 1]; ++m) {
            const int32_t item = s.copies.item[m];
            if (walkRank(pos, item, n) <= after) continue;
            Ball& other = *s.balls[item];
            if (!touching(contactTest(ball.x, ball.y, ball.radius, other.x, other.y, other.radius))) continue;
            collide(state, ball, other);
            refresh(s, item);
            refresh(s, self);
        }
    }
}

}  // namespace caloria::fastsearch
