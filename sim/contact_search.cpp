// The contact search of a run: the chain walk behind the interface, and the
// one place where a run picks its search.
#include "sim/contact_search.h"

#include "sim/bins.h"

namespace caloria {

void PlainContactSearch::search(Ball& ball) { collideNeighbours(*state_, ball); }

std::unique_ptr<ContactSearch> makeContactSearch(bool plain) {
    if (plain) return std::make_unique<PlainContactSearch>();
    return std::make_unique<FastContactSearch>();
}

}  // namespace caloria
