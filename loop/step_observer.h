#pragma once
// What watches a run's steps without being part of them: the statistics
// recorder, the batch runner's tally and progress line. The loop tells each
// observer, in the order given, around every step (runSteps, loop/loop.h);
// an observer reads the state and changes nothing the physics uses, except
// a request flag that a user could have set as well (the batch runner's save
// at the last step).
#include <cstdint>

namespace caloria {

struct SimulationState;
struct HeatBudget;
struct StepResult;

class StepObserver {
public:
    virtual ~StepObserver() = default;
    // Before the first step, after start-up.
    virtual void started(const SimulationState&) {}
    // Before each step; step counts from 1.
    virtual void beforeStep(SimulationState&, int64_t /*step*/) {}
    // Where the coming step adds what each mechanism changed of the balls'
    // temperatures (sim/heat_budget.h), or null for none. The first
    // observer that asks for one gets it.
    virtual HeatBudget* stepBudget() { return nullptr; }
    // After each step, with what its files came to.
    virtual void afterStep(const SimulationState&, const StepResult&) {}
    // After the last step of a run that ends.
    virtual void finished(const SimulationState&) {}
};

}  // namespace caloria
