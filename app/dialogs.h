#pragma once
// The logic of every dialog of the program. Each reacts to "initialise" and
// "command (id, notification)", writes its choices straight into the
// simulation state as the user clicks and reaches its controls only through a
// DialogView.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "loop/loop_host.h"
#include "loop/run_state.h"
#include "app/console.h"
#include "app/dialog_view.h"

namespace caloria {

// A count field's text as the C library's atoi reads it, from its first 19
// characters: leading white space, an optional sign, the digits up to the
// first other character; no digits give 0. A value beyond 32 bits is held at
// the nearest 32-bit limit.
int32_t readCount(const std::string& text);

// The settings line printed by "Parameters" and "Random size population" on
// OK: ballCount, ballRadius, conduction, ambientExchange, addedHeat, timeStep,
// buoyancyFactor, with its line end.
std::string settingsLine(const RunState& state);

// The line "Mixed size population" prints on OK: each size's count and
// radius, with its line end.
std::string mixedPopulationLine(const RunState& state);

// The line "Logging" prints when snapshots are switched on: the path the
// output folder chooser last chose, with its line end.
std::string snapshotPathLine(const std::string& path);

// The limits of the radius buttons of "Fixed size population" and "Random
// size population": a ball of another size does not fit the room, or not its
// bins.
inline constexpr double smallestRadius = 0.5;
inline constexpr double largestFixedRadius = 50.0;
inline constexpr double largestRandomRadius = 40.0;

// The bin grid of every Fixed population, whatever its radius.
inline constexpr int32_t fixedBinSize = 200;
inline constexpr int32_t fixedBinRows = 3;

// "Logging", template 126.
class LoggingDialog final : public DialogLogic {
public:
    LoggingDialog(RunState& state, Console& console, DialogServices& services);
    const DialogTemplate& dialogTemplate() const override;
    bool initialise(DialogView& view) override;
    bool command(DialogView& view, int id, int notification) override;

private:
    RunState& state_;
    Console& console_;
    DialogServices& services_;
};

// "Population choice", template 125.
class PopulationChoiceDialog final : public DialogLogic {
public:
    PopulationChoiceDialog(RunState& state, Console& console, DialogServices& services);
    ~PopulationChoiceDialog() override;
    const DialogTemplate& dialogTemplate() const override;
    bool initialise(DialogView& view) override;
    bool command(DialogView& view, int id, int notification) override;

private:
    void chooseType(PopulationType type, int id);
    void chooseSaved(DialogView& view);
    void giveUpLoadedRun();

    // What a load changes besides appending balls, as it stood before; the
    // settings a state file carries are io's to list.
    struct BeforeLoad;

    RunState& state_;
    Console& console_;  // a load's problems and notices
    DialogServices& services_;
    int selectedRadio_ = idFixedSize;  // the radio button of the type that stands
    // The saved run is in the ball list (only while "Saved state" stands).
    bool loaded_ = false;
    std::unique_ptr<BeforeLoad> beforeLoad_;
};

// The text of the message box that refuses a typed count above
// ballCountCeiling; it names the limit.
std::string countAboveCeilingMessage();

// The three size dialogs refuse, on OK, a count above ballCountCeiling: the
// dialog stays open for a correction and, given services, a message box names
// the limit. Counts up to the ceiling are read as they stand.

// "Fixed size population", template 121.
class FixedSizeDialog final : public DialogLogic {
public:
    explicit FixedSizeDialog(RunState& state);
    FixedSizeDialog(RunState& state, DialogServices& services);
    const DialogTemplate& dialogTemplate() const override;
    bool initialise(DialogView& view) override;
    bool command(DialogView& view, int id, int notification) override;

private:
    RunState& state_;
    DialogServices* services_ = nullptr;
};

// "Random size population", template 122.
class RandomSizeDialog final : public DialogLogic {
public:
    RandomSizeDialog(RunState& state, Console& console);
    RandomSizeDialog(RunState& state, Console& console, DialogServices& services);
    const DialogTemplate& dialogTemplate() const override;
    bool initialise(DialogView& view) override;
    bool command(DialogView& view, int id, int notification) override;

private:
    RunState& state_;
    Console& console_;
    DialogServices* services_ = nullptr;
};

// "Mixed size population", template 123. Besides each count, the balls of the
// three counts together stay within the ceiling.
class MixedSizeDialog final : public DialogLogic {
public:
    MixedSizeDialog(RunState& state, Console& console);
    MixedSizeDialog(RunState& state, Console& console, DialogServices& services);
    const DialogTemplate& dialogTemplate() const override;
    bool initialise(DialogView& view) override;
    bool command(DialogView& view, int id, int notification) override;

private:
    RunState& state_;
    Console& console_;
    DialogServices* services_ = nullptr;
};

// One column of "Parameters": a coefficient with its buttons, step, limits and
// display format.
struct ParameterColumn {
    const char* label;
    Relaxed<double> SimulationControls::*field;
    int valueId;
    int largerId;
    int smallerId;
    double step;
    double upperLimit;
    double lowerLimit;
    const char* format;
};
const std::array<ParameterColumn, 4>& parameterColumns();
// Whether the column's buttons could reach value: within its limits, the
// limits included.
bool withinLimits(const ParameterColumn& column, double value);
// The column whose value is shown in control valueId; null for none.
const ParameterColumn* parameterColumnOf(int valueId);

// "Parameters", template 124. Without services, OK asks for no repaint.
class ParametersDialog final : public DialogLogic {
public:
    ParametersDialog(RunState& state, Console& console);
    ParametersDialog(RunState& state, Console& console, DialogServices& services);
    const DialogTemplate& dialogTemplate() const override;
    bool initialise(DialogView& view) override;
    bool command(DialogView& view, int id, int notification) override;
    // Sets the coefficient shown in control valueId to value, as its buttons
    // would set it, for a program that is given the value rather than
    // clicking toward it (the batch runner). A value beyond the column's
    // limits, or a control that shows none, is refused and changes nothing.
    bool enterValue(DialogView& view, int valueId, double value);

private:
    void store(DialogView& view, const ParameterColumn& column, double value);

    RunState& state_;
    Console& console_;
    DialogServices* services_ = nullptr;
};

// "Settings help" (120) and "About" (118): OK and Cancel close them. Any other
// id gives the About box.
class MessageDialog final : public DialogLogic {
public:
    explicit MessageDialog(int templateId);
    const DialogTemplate& dialogTemplate() const override;
    bool initialise(DialogView& view) override;
    bool command(DialogView& view, int id, int notification) override;

private:
    const DialogTemplate& template_;
};

// The logic of template templateId; null for an id that is not a dialog of
// the program.
std::unique_ptr<DialogLogic> makeDialogLogic(int templateId, RunState& state, Console& console,
                                             DialogServices& services);

// The template of a start-up dialog the simulation asks for.
int startupDialogTemplateId(StartupDialog dialog);

}  // namespace caloria
