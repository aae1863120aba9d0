// The start-up chain: "Logging", "Population choice" and the three size
// dialogs.
#include <climits>

#include "io/state_file.h"
#include "io/text_format.h"
#include "sim/bins.h"
#include "sim/population.h"
#include "app/dialogs.h"

namespace caloria {

int32_t readCount(const std::string& text) {
    // The dialog reads the field into a buffer of 20 with its terminator.
    const std::string head = text.substr(0, 19);
    size_t i = 0;
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (i < head.size() && isBlank(head[i])) ++i;
    bool negative = false;
    if (i < head.size() && (head[i] == '+' || head[i] == '-')) {
        negative = head[i] == '-';
        ++i;
    }
    // Nineteen digits overflow 32 bits; hold the magnitude just past the limit
    // so the sign below still lands on the right side of it.
    constexpr int64_t cap = int64_t{INT32_MAX} + 1;
    int64_t magnitude = 0;
    for (; i < head.size() && head[i] >= '0' && head[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (head[i] - '0');
        if (magnitude > cap) magnitude = cap;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(value);
}

std::string countAboveCeilingMessage() {
    return formatText("A run holds at most %d balls.\nPlease enter a smaller count.", ballCountCeiling);
}

std::string settingsLine(const RunState& state) {
    return formatText("%d %3.1f %8.4f %8.5f %4.2f %4.2f %3.1f\n", state.ballCount, state.ballRadius,
                      state.conduction.get(), state.ambientExchange.get(), state.addedHeat.get(),
                      state.timeStep.get(), state.buoyancyFactor.get());
}

std::string mixedPopulationLine(const RunState& state) {
    return formatText("Mixed population s:%d, %4.2f m:%d, %4.2f l:%d, %4.2f\n", state.smallCount, state.smallRadius,
                      state.mediumCount, state.mediumRadius, state.largeCount, state.largeRadius);
}

std::string snapshotPathLine(const std::string& path) { return formatText("full path::> %s\n", path.c_str()); }

namespace {

// The radius buttons of the Fixed and Random dialogs: a step of 0.2 up or 0.1
// down, held at the limits by strict comparisons.
void radiusLarger(RunState& state, DialogView& view, double upperLimit) {
    double r = 0.2 + state.ballRadius;
    if (r > upperLimit) r = upperLimit;
    state.ballRadius = r;
    view.setItemText(idRadiusDisplay, formatText("%3.1f", r));
}

void radiusSmaller(RunState& state, DialogView& view) {
    double r = state.ballRadius - 0.1;
    if (r < smallestRadius) r = smallestRadius;
    state.ballRadius = r;
    view.setItemText(idRadiusDisplay, formatText("%3.1f", r));
}

void showCountAndRadius(const RunState& state, DialogView& view) {
    view.setItemText(idBallCount, formatText("%d", state.ballCount));
    view.setItemText(idRadiusDisplay, formatText("%3.1f", state.ballRadius));
}

// True, after telling the user, when balls is more than a run may hold; the
// dialog then stays open with the field as typed.
bool refuseAboveCeiling(int64_t balls, DialogServices* services, const DialogTemplate& dialog) {
    if (balls <= ballCountCeiling) return false;
    if (services != nullptr) services->showMessage(dialog.caption, countAboveCeilingMessage());
    return true;
}

// The balls the builder makes of a count: none of a count of 0 or less.
int64_t ballsOf(int32_t count) { return count > 0 ? count : 0; }

}  // namespace

// ---------------------------------------------------------------- Logging

LoggingDialog::LoggingDialog(RunState& state, Console& console, DialogServices& services)
    : state_(state), console_(console), services_(services) {}

const DialogTemplate& LoggingDialog::dialogTemplate() const { return *findDialogTemplate(loggingTemplateId); }

bool LoggingDialog::initialise(DialogView&) { return true; }

bool LoggingDialog::command(DialogView& view, int id, int) {
    switch (id) {
        case idOk:
        case idCancel:
            view.endDialog(id);
            return true;
        case idCreateOpen:
            services_.chooseLogFolder();
            return true;
        case idAutoLogging:
            // The check box has toggled itself before the command arrives.
            if (view.isChecked(idAutoLogging)) {
                state_.screenFlag = 1;
                console_.print(snapshotPathLine(services_.lastChosenPath()));
            } else {
                state_.screenFlag = 0;
            }
            return true;
        default:
            return false;
    }
}

// ------------------------------------------------------ Population choice

struct PopulationChoiceDialog::BeforeLoad {
    BallStoreMark balls;
    double ballRadius = 0.0;
    ParsedState settings;  // no balls
};

PopulationChoiceDialog::PopulationChoiceDialog(RunState& state, Console& console, DialogServices& services)
    : state_(state), console_(console), services_(services) {}

PopulationChoiceDialog::~PopulationChoiceDialog() = default;

const DialogTemplate& PopulationChoiceDialog::dialogTemplate() const {
    return *findDialogTemplate(populationChoiceTemplateId);
}

bool PopulationChoiceDialog::initialise(DialogView& view) {
    view.setChecked(idFixedSize, true);
    selectedRadio_ = idFixedSize;
    applyPopulationDefaults(state_, PopulationType::Fixed);
    return true;
}

bool PopulationChoiceDialog::command(DialogView& view, int id, int) {
    // Every click applies its type again, also on the button already chosen;
    // only the saved run is never loaded twice.
    switch (id) {
        case idFixedSize:
            chooseType(PopulationType::Fixed, id);
            return false;
        case idMixedSizes:
            chooseType(PopulationType::Mixed, id);
            return false;
        case idRandomSizes:
            chooseType(PopulationType::Random, id);
            return false;
        case idSavedState:
            chooseSaved(view);
            return false;
        case idOk:
        case idCancel:
            view.endDialog(id);
            return true;
        default:
            return false;
    }
}

void PopulationChoiceDialog::chooseType(PopulationType type, int id) {
    // The builder makes the whole population of the new type; balls of a
    // saved run left behind would join it.
    giveUpLoadedRun();
    applyPopulationDefaults(state_, type);
    selectedRadio_ = id;
}

void PopulationChoiceDialog::chooseSaved(DialogView& view) {
    if (loaded_) {
        // A second click, or a double click, would append the run again
        // under a count that no longer matches the list.
        state_.populationType = PopulationType::Saved;
        return;
    }
    const PopulationType before = state_.populationType;
    beforeLoad_ = std::make_unique<BeforeLoad>(BeforeLoad{markBallStore(state_), state_.ballRadius,
                                                          ParsedState{.ballCount = state_.ballCount,
                                                                      .ambientTemperature = state_.ambientTemperature,
                                                                      .conduction = state_.conduction.get(),
                                                                      .ambientExchange = state_.ambientExchange.get(),
                                                                      .addedHeat = state_.addedHeat.get(),
                                                                      .timeStep = state_.timeStep.get(),
                                                                      .buoyancyFactor = state_.buoyancyFactor.get(),
                                                                      .fileSequence = state_.fileSequence,
                                                                      .binSize = state_.binSize,
                                                                      .binRows = state_.binRows,
                                                                      .balls = {}}});
    state_.populationType = PopulationType::Saved;
    const IoResult loaded = loadState(state_);
    if (loaded.ok) {
        if (!loaded.notice.empty()) console_.reportProblem(loaded.notice);
        loaded_ = true;
        selectedRadio_ = idSavedState;
        return;
    }
    console_.reportProblem(loaded.message);
    // Left at Saved, OK would start a room with no balls at all and no size
    // dialog to fill it. The choice that stood before comes back, on screen
    // too, and the user is told why.
    state_.populationType = before;
    view.setChecked(selectedRadio_, true);
    if (selectedRadio_ != idSavedState) view.setChecked(idSavedState, false);
    services_.showMessage("Saved state", "The saved state could not be loaded.\n" + loaded.message);
}

void PopulationChoiceDialog::giveUpLoadedRun() {
    if (!loaded_) return;
    loaded_ = false;
    releaseBallsSince(state_, beforeLoad_->balls);
    // The settings go back as a file's would be applied, with no balls, so
    // the radius stays for the line below. The bins before a load need not
    // fit the room yet (the size dialogs set them), and applying would
    // replace them: they go back as they were.
    const ParsedState& settings = beforeLoad_->settings;
    applyParsedState(state_, settings, std::string());
    state_.binSize = settings.binSize;
    state_.binRows = settings.binRows;
    state_.ballRadius = beforeLoad_->ballRadius;
}

// ------------------------------------------------------------ Fixed size

FixedSizeDialog::FixedSizeDialog(RunState& state) : state_(state) {}
FixedSizeDialog::FixedSizeDialog(RunState& state, DialogServices& services)
    : state_(state), services_(&services) {}

const DialogTemplate& FixedSizeDialog::dialogTemplate() const { return *findDialogTemplate(fixedSizeTemplateId); }

bool FixedSizeDialog::initialise(DialogView& view) {
    showCountAndRadius(state_, view);
    // The list is unsorted, so entry i is preset row i.
    for (const FixedPreset& preset : fixedPresets) view.addListEntry(idPresetList, preset.text);
    // Shows the first text without applying its row.
    view.setListSelection(idPresetList, 0);
    // Fixed populations always use this grid, whatever the radius.
    state_.binSize = fixedBinSize;
    state_.binRows = fixedBinRows;
    return true;
}

bool FixedSizeDialog::command(DialogView& view, int id, int notification) {
    if (notification == notifyClicked && id == idRadiusLarger) {
        radiusLarger(state_, view, largestFixedRadius);
        return false;
    }
    if (notification == notifyClicked && id == idRadiusSmaller) {
        radiusSmaller(state_, view);
        return false;
    }
    if (id == idOk || id == idCancel) {
        // The count field can be edited, and a user who types a number expects
        // it to count; a chosen preset has already put its own count there.
        if (id == idOk) {
            const int32_t count = readCount(view.itemText(idBallCount));
            if (refuseAboveCeiling(ballsOf(count), services_, dialogTemplate())) return true;
            state_.ballCount = count;
        }
        view.endDialog(id);
        return true;
    }
    if (id == idPresetList && notification == notifySelectionChanged) {
        const int row = view.listSelection(idPresetList);
        if (row >= 0 && row < fixedPresetCount) {
            applyFixedPreset(state_, row);
            showCountAndRadius(state_, view);
        }
        return false;
    }
    return false;
}

// ----------------------------------------------------------- Random size

RandomSizeDialog::RandomSizeDialog(RunState& state, Console& console) : state_(state), console_(console) {}
RandomSizeDialog::RandomSizeDialog(RunState& state, Console& console, DialogServices& services)
    : state_(state), console_(console), services_(&services) {}

const DialogTemplate& RandomSizeDialog::dialogTemplate() const { return *findDialogTemplate(randomSizeTemplateId); }

bool RandomSizeDialog::initialise(DialogView& view) {
    showCountAndRadius(state_, view);
    return true;
}

bool RandomSizeDialog::command(DialogView& view, int id, int notification) {
    if (id == idCancel) {
        // Cancel reads no count and leaves the bins alone.
        view.endDialog(idCancel);
        return true;
    }
    if (notification != notifyClicked) return false;
    switch (id) {
        case idRadiusLarger:
            radiusLarger(state_, view, largestRandomRadius);
            return false;
        case idRadiusSmaller:
            radiusSmaller(state_, view);
            return false;
        case idOk: {
            // The radius is the one the buttons left; the display is not read back.
            const int32_t count = readCount(view.itemText(idBallCount));
            if (refuseAboveCeiling(ballsOf(count), services_, dialogTemplate())) return false;
            state_.ballCount = count;
            console_.print(settingsLine(state_));
            binSizeForRadius(state_, state_.ballRadius);
            view.endDialog(0);
            return false;
        }
        default:
            return false;
    }
}

// ------------------------------------------------------------ Mixed size

MixedSizeDialog::MixedSizeDialog(RunState& state, Console& console) : state_(state), console_(console) {}
MixedSizeDialog::MixedSizeDialog(RunState& state, Console& console, DialogServices& services)
    : state_(state), console_(console), services_(&services) {}

const DialogTemplate& MixedSizeDialog::dialogTemplate() const { return *findDialogTemplate(mixedSizeTemplateId); }

bool MixedSizeDialog::initialise(DialogView& view) {
    view.setItemText(idSmallCount, formatText("%d", state_.smallCount));
    view.setItemText(idMediumCount, formatText("%d", state_.mediumCount));
    view.setItemText(idLargeCount, formatText("%d", state_.largeCount));
    view.setItemText(idSmallRadius, formatText("%4.2f", state_.smallRadius));
    view.setItemText(idMediumRadius, formatText("%4.2f", state_.mediumRadius));
    view.setItemText(idLargeRadius, formatText("%4.2f", state_.largeRadius));
    return true;
}

bool MixedSizeDialog::command(DialogView& view, int id, int notification) {
    if (id == idCancel) {
        view.endDialog(idCancel);
        return true;
    }
    if (notification != notifyClicked) return false;

    // The radius steps have no limits: a radius may go to zero and below.
    auto up = [&](double& radius, int field) {
        radius = 0.1 + radius;
        view.setItemText(field, formatText("%4.2f", radius));
        return false;
    };
    auto down = [&](double& radius, int field) {
        radius = radius - 0.1;
        view.setItemText(field, formatText("%4.2f", radius));
        return false;
    };
    switch (id) {
        case idSmallUp: return up(state_.smallRadius, idSmallRadius);
        case idSmallDown: return down(state_.smallRadius, idSmallRadius);
        case idMediumUp: return up(state_.mediumRadius, idMediumRadius);
        case idMediumDown: return down(state_.mediumRadius, idMediumRadius);
        case idLargeUp: return up(state_.largeRadius, idLargeRadius);
        case idLargeDown: return down(state_.largeRadius, idLargeRadius);
        case idOk: {
            // Radii come from the buttons; the radius fields are not read back.
            const int32_t small = readCount(view.itemText(idSmallCount));
            const int32_t medium = readCount(view.itemText(idMediumCount));
            const int32_t large = readCount(view.itemText(idLargeCount));
            if (refuseAboveCeiling(ballsOf(small) + ballsOf(medium) + ballsOf(large), services_, dialogTemplate())) {
                return false;
            }
            state_.smallCount = small;
            state_.mediumCount = medium;
            state_.largeCount = large;
            console_.print(mixedPopulationLine(state_));
            binSizeForRadius(state_, state_.largeRadius);
            view.endDialog(0);
            return false;
        }
        default:
            return false;
    }
}

}  // namespace caloria
