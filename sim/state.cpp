/*
 * Links balls into a doubly linked list and hands out their memory from large blocks, and winds
 * both back to an earlier mark. A new ball is in no list until it is appended. Winding back cuts
 * the list first, then shrinks the arena.
 */
#include "sim/state.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "sim/large_pages.h"

namespace caloria {

// The ball's own next is not written, so it must arrive null for the list to end at last.
void appendBall(BallList& list, Ball* ball) {
    if (list.first == nullptr) {
        list.first = ball;
        list.last = ball;
    } else {
        list.last->next = ball;
        ball->prev = list.last;
        list.last = ball;
    }
    list.count += 1;
}

Ball* BallArena::allocate() {
    // An arena without blocks counts its last one as full, so the first allocation opens a block
    // before back() is called.
    if (usedInLast_ == blockSize) {
        blocks_.emplace_back(static_cast<Ball*>(allocateLarge(blockBytes)));
        usedInLast_ = 0;
    }
    // A place given back and used again holds an old ball.
    return ::new (static_cast<void*>(blocks_.back().get() + usedInLast_++)) Ball{};
}

void BallArena::BlockRelease::operator()(Ball* block) const {
    // Blocks are freed whole, with no destructor run for the balls in them.
    static_assert(std::is_trivially_destructible_v<Ball>);
    freeLarge(block, blockBytes);
}

void BallArena::releaseTo(const Mark& mark) {
    // A mark ahead of the present use, say 3 blocks when 2 remain, changes nothing.
    if (mark.blocks > blocks_.size() || (mark.blocks == blocks_.size() && mark.usedInLast > usedInLast_)) return;
    if (mark.blocks == 0) {
        blocks_.clear();
        usedInLast_ = blockSize;
        return;
    }
    blocks_.resize(mark.blocks);
    usedInLast_ = mark.usedInLast;
}

Ball* newBall(SimulationState& state) { return state.arena.allocate(); }

BallStoreMark markBallStore(const SimulationState& state) {
    return {state.balls.last, state.balls.count, state.arena.mark()};
}

void releaseBallsSince(SimulationState& state, const BallStoreMark& mark) {
    state.balls.last = mark.last;
    if (mark.last != nullptr) {
        mark.last->next = nullptr;
    } else {
        state.balls.first = nullptr;
    }
    state.balls.count = mark.count;
    state.arena.releaseTo(mark.arena);
}

}  // namespace caloria
