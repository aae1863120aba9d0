#include "sim/state.h"

#include <cstdio>
#include <cstring>

namespace caloria {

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
    if (usedInLast_ == blockSize) {
        blocks_.push_back(std::make_unique<Ball[]>(blockSize));
        usedInLast_ = 0;
    }
    return &blocks_.back()[usedInLast_++];
}

Ball* newBall(SimulationState& state) { return state.arena.allocate(); }

void LogFolder::set(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_ = text;
}

std::string LogFolder::get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

bool LogFolder::compose(char* buffer, size_t capacity, const char* prefix, int number,
                        const char* extension) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int written = std::snprintf(buffer, capacity, "%s%s%d%s", text_.c_str(), prefix, number, extension);
    return written >= 0 && static_cast<size_t>(written) < capacity;
}

}  // namespace caloria
