// The page's module: what index.html and caloria.js call. It keeps one run:
// the start-up dialogs' logic (the desktop's own, app/dialogs.h) answered
// through the page's form, then the steps of the loop drawn on the surface
// host, the keys of the main window's logic, the statistics recorder and the
// report. Files live in the module's memory file system: the page writes a
// State.dat the user picks there before "Saved state" loads it, and reads the
// saved State.dat and the report from there to download them.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/dialogs.h"
#include "app/main_window_logic.h"
#include "app/memory_view.h"
#include "app/templates.h"
#include "io/state_file.h"
#include "loop/loop.h"
#include "render/renderer.h"
#include "host/console_host.h"
#include "report/report.h"
#include "sim/contact_search.h"
#include "loop/run_state.h"
#include "stats/recorder.h"
#include "stats/settings.h"

namespace caloria {
namespace {

std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A number for JSON, which has none for what is not finite: null.
std::string jsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// The console lines and problems of the run, for the page to show.
class PageConsole : public Console {
public:
    void print(const std::string& text) override { lines += text; }
    void reportProblem(const std::string& message) override { lines += "caloria: " + message + "\n"; }
    std::string lines;
};

// A dialog's message box shows on the page.
class PageServices : public DialogServices {
public:
    void chooseLogFolder() override {}
    std::string lastChosenPath() const override { return {}; }
    void showMessage(const std::string&, const std::string& text) override { message = text; }
    std::string message;
};

// The start-up dialogs were answered on the page before the run starts, in
// the loop's order, on the run's own state; here they have nothing left to
// ask.
class PageHost : public ConsoleHost {
public:
    PageHost(const RunState& state, Console& console)
        : ConsoleHost(state, console, DrawMode::Inline) {}
    void runStartupDialog(StartupDialog) override {}
};

// One open dialog: its logic and the view that holds its controls' texts.
struct OpenDialog {
    std::unique_ptr<DialogLogic> logic;
    MemoryDialogView view;
};

}  // namespace

class WebRun {
public:
    WebRun() { openDialogs(); }

    // The start-up dialogs as they stand: each its template (caption and
    // controls with their texts as the logic set them), list entries and
    // checks; the coefficient columns' limits; the ceiling of a count.
    std::string dialogs() const {
        std::string out = "{\"dialogs\":[";
        bool first = true;
        for (const OpenDialog* d : {&population_, &size_, &parameters_}) {
            if (!d->logic) continue;
            if (!first) out += ",";
            first = false;
            out += describe(*d);
        }
        out += "],\"columns\":[";
        for (size_t i = 0; i < parameterColumns().size(); ++i) {
            const ParameterColumn& c = parameterColumns()[i];
            out += (i ? ",{" : "{") + std::string("\"label\":") + jsonText(c.label) +
                   ",\"valueId\":" + std::to_string(c.valueId) + ",\"step\":" + jsonNumber(c.step) +
                   ",\"lower\":" + jsonNumber(c.lowerLimit) + ",\"upper\":" + jsonNumber(c.upperLimit) +
                   ",\"value\":" + jsonNumber(((*state_).*c.field).get()) + "}";
        }
        out += "],\"countCeiling\":" + std::to_string(ballCountCeiling) +
               ",\"message\":" + jsonText(services_.message) + "}";
        return out;
    }

    // A click on control id of dialog templateId, as the desktop's view
    // passes it on. A click on a population type opens that type's size
    // dialog afresh, and "Parameters" again, as its defaults changed.
    void click(int templateId, int id) {
        OpenDialog* d = dialogOf(templateId);
        if (d == nullptr) return;
        services_.message.clear();
        d->view.click(*d->logic, id);
        if (d == &population_) {
            openSizeDialog();
            openParameters();
        }
    }
    // An entry chosen in list id (the fixed sizes' presets).
    void choose(int templateId, int id, int index) {
        if (OpenDialog* d = dialogOf(templateId)) {
            d->view.choose(*d->logic, id, index);
            openParameters();  // a preset may bring its time step
        }
    }
    // Text typed into an edit field (a count).
    void setText(int templateId, int id, const std::string& text) {
        if (OpenDialog* d = dialogOf(templateId)) d->view.setItemText(id, text);
    }
    // A coefficient typed rather than clicked toward; false when the
    // column's limits refuse it.
    bool enterValue(int valueId, double value) {
        auto* p = dynamic_cast<ParametersDialog*>(parameters_.logic.get());
        return p != nullptr && p->enterValue(parameters_.view, valueId, value);
    }

    // OK in each dialog in the loop's order, then the start-up itself with
    // the seed. An empty answer when the run started; otherwise what stopped
    // it (a refused count, a state file that did not load), with the
    // dialogs left open for a correction.
    std::string start(double seed) {
        services_.message.clear();
        population_.view.click(*population_.logic, idOk);
        if (state_->populationType == PopulationType::Saved) {
            if (!loaded_) return "The state file did not load:\n" + console_.lines;
        } else {
            size_.view.click(*size_.logic, idOk);
            if (!size_.view.ended()) return services_.message.empty() ? "The size dialog stayed open." : services_.message;
            parameters_.view.click(*parameters_.logic, idOk);
        }
        host_ = std::make_unique<PageHost>(*state_, console_);
        seed_ = seed >= 0 ? static_cast<uint32_t>(seed) : seedFromClock();
        runStartup(*state_, *host_, seed_);
        search_ = makeContactSearch(false);
        StatisticsRecorder::Settings settings;
        settings.maxSamples = StatisticsRecorder::desktopSamples;
        recorder_.emplace(settings);
        recorder_->started(*state_);
        host_->repaintAll();
        return {};
    }
    bool started() const { return host_ != nullptr; }

    // After "Saved state" was clicked: whether the file loaded.
    bool noteLoad() {
        loaded_ = state_->populationType == PopulationType::Saved && services_.message.empty() &&
                  console_.lines.find("caloria: ") == std::string::npos;
        return loaded_;
    }

    // Runs count steps; returns whether a save was served and how it went:
    // "" none, "ok", or the problem.
    std::string steps(int count) {
        std::string save;
        for (int i = 0; i < count && host_; ++i) {
            const StepResult result = observedStep(*state_, *host_, *search_, true, {&*recorder_}, ++stepsRun_);
            if (result.saveServed) save = result.save.ok ? "ok" : result.save.message;
        }
        return save;
    }
    double stepsRun() const { return static_cast<double>(stepsRun_); }

    // The main window's keys (their Windows key codes) and the click.
    int key(int code) { return static_cast<int>(handleKey(*state_, console_, code)); }
    void repaintClick() { handleLeftButtonRelease(*state_); }

    // The room's pixels, roomWidth x roomHeight, as RGBA bytes for an
    // ImageData: the window surface's top-left part.
    emscripten::val room() {
        const Surface& window = host_->window();
        whole_.resize(static_cast<size_t>(window.width()) * static_cast<size_t>(window.height()));
        window.copyPixelsTo(whole_.data());
        const int w = roomWidth(), h = roomHeight();
        rgba_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // 0x00BBGGRR in memory order is R, G, B; the fourth byte opaque.
                rgba_[static_cast<size_t>(y) * w + x] =
                    whole_[static_cast<size_t>(y) * window.width() + x] | 0xFF000000u;
            }
        }
        return emscripten::val(emscripten::typed_memory_view(rgba_.size() * 4,
                                                              reinterpret_cast<const uint8_t*>(rgba_.data())));
    }
    int roomWidth() const { return static_cast<int>(2.0 * state_->halfWidth); }
    int roomHeight() const { return static_cast<int>(2.0 * state_->halfHeight); }

    // The figures the page shows beside the room: the run's and the last
    // sample's.
    std::string figures() const {
        std::string out = "{\"steps\":" + std::to_string(stepsRun_) + ",\"balls\":" +
                          std::to_string(state_->balls.count) + ",\"seed\":" + std::to_string(seed_) +
                          ",\"airTemperature\":" + jsonNumber(state_->ambientTemperature) +
                          ",\"buoyancy\":" + jsonNumber(state_->buoyancyFactor.get()) +
                          ",\"frameLogs\":" + (state_->smallFlag.get() ? "true" : "false") +
                          ",\"snapshots\":" + (state_->screenFlag.get() ? "true" : "false");
        if (recorder_) {
            const RunStatistics run = recorder_->snapshot();
            if (!run.series.empty()) {
                const Sample& s = run.series.back();
                out += ",\"sample\":{\"step\":" + std::to_string(s.step) + ",\"tMean\":" + jsonNumber(s.tMean) +
                       ",\"tMin\":" + jsonNumber(s.tMin) + ",\"tMax\":" + jsonNumber(s.tMax) +
                       ",\"tStd\":" + jsonNumber(s.tStd) + ",\"rmsSpeed\":" + jsonNumber(s.rmsSpeed) +
                       ",\"maxSpeed\":" + jsonNumber(s.maxSpeed) + ",\"circulation\":" +
                       jsonNumber(s.circulation) + ",\"heatHeight\":" + jsonNumber(s.heatHeight) + "}";
            }
        }
        return out + "}";
    }

    // The statistics report of the run so far, with the room as it stands:
    // the desktop's page, its charts inline SVG.
    std::string report() const {
        if (!recorder_) return {};
        RunStatistics run = recorder_->snapshot();
        run.settings = describeRun(*state_);
        run.settings.seed = std::to_string(seed_);
        run.settings.steps = stepsRun_;
        run.settings.statsEvery = StatisticsRecorder::defaultEvery;
        const Surface& window = host_->window();
        const RoomPicture picture = copyRoomPicture(window.width(), window.height(), roomWidth(), roomHeight(),
                                                    [&](uint32_t* pixels) { window.copyPixelsTo(pixels); });
        return reportHtml(run, &picture);
    }

    // Console lines since the last call.
    std::string takeLines() {
        std::string lines;
        lines.swap(console_.lines);
        return lines;
    }

private:
    void openDialogs() {
        population_.logic = makeDialogLogic(populationChoiceTemplateId, *state_, console_, services_);
        population_.logic->initialise(population_.view);
        openSizeDialog();
        openParameters();
    }
    void openSizeDialog() {
        size_ = OpenDialog{};
        int id = 0;
        switch (state_->populationType) {
            case PopulationType::Fixed: id = fixedSizeTemplateId; break;
            case PopulationType::Mixed: id = mixedSizeTemplateId; break;
            case PopulationType::Random: id = randomSizeTemplateId; break;
            case PopulationType::Saved: return;
        }
        size_.logic = makeDialogLogic(id, *state_, console_, services_);
        size_.logic->initialise(size_.view);
    }
    void openParameters() {
        parameters_ = OpenDialog{};
        if (state_->populationType == PopulationType::Saved) return;
        parameters_.logic = makeDialogLogic(parametersTemplateId, *state_, console_, services_);
        parameters_.logic->initialise(parameters_.view);
    }
    OpenDialog* dialogOf(int templateId) {
        for (OpenDialog* d : {&population_, &size_, &parameters_}) {
            if (d->logic && d->logic->dialogTemplate().resourceId == templateId) return d;
        }
        return nullptr;
    }

    static std::string describe(const OpenDialog& d) {
        const DialogTemplate& t = d.logic->dialogTemplate();
        std::string out = "{\"id\":" + std::to_string(t.resourceId) + ",\"caption\":" + jsonText(t.caption) +
                          ",\"width\":" + std::to_string(t.width) + ",\"height\":" + std::to_string(t.height) +
                          ",\"controls\":[";
        for (size_t i = 0; i < t.controls.size(); ++i) {
            const ControlTemplate& c = t.controls[i];
            const char* kind = c.controlClass == ControlClass::Static     ? "static"
                               : c.controlClass == ControlClass::Edit     ? "edit"
                               : c.controlClass == ControlClass::ComboBox ? "list"
                               : (c.style & StyleAutoRadioButton)         ? "radio"
                               : (c.style & StyleAutoCheckBox)            ? "check"
                                                                          : "button";
            std::string text = c.text;
            if (c.id != staticId && c.controlClass != ControlClass::Button) {
                // What the logic set, where it set anything.
                const std::string shown = d.view.itemText(c.id);
                if (!shown.empty() || c.controlClass == ControlClass::Edit) text = shown;
            }
            out += (i ? ",{" : "{") + std::string("\"id\":") + std::to_string(c.id) + ",\"kind\":\"" + kind +
                   "\",\"text\":" + jsonText(text) + ",\"x\":" + std::to_string(c.x) + ",\"y\":" +
                   std::to_string(c.y) + ",\"w\":" + std::to_string(c.width) + ",\"h\":" + std::to_string(c.height);
            if (c.controlClass == ControlClass::Button && (c.style & (StyleAutoRadioButton | StyleAutoCheckBox))) {
                out += std::string(",\"checked\":") + (d.view.isChecked(c.id) ? "true" : "false");
            }
            if (c.controlClass == ControlClass::ComboBox) {
                out += ",\"entries\":[";
                const std::vector<std::string> entries = d.view.listEntries(c.id);
                for (size_t e = 0; e < entries.size(); ++e) out += (e ? "," : "") + jsonText(entries[e]);
                out += "],\"selection\":" + std::to_string(d.view.listSelection(c.id));
            }
            out += "}";
        }
        return out + "]}";
    }

    std::unique_ptr<RunState> state_ = std::make_unique<RunState>();
    PageConsole console_;
    PageServices services_;
    OpenDialog population_, size_, parameters_;
    bool loaded_ = false;
    std::unique_ptr<PageHost> host_;
    std::unique_ptr<ContactSearch> search_;
    std::optional<StatisticsRecorder> recorder_;
    uint32_t seed_ = 0;
    long long stepsRun_ = 0;
    std::vector<uint32_t> whole_, rgba_;
};

}  // namespace caloria

EMSCRIPTEN_BINDINGS(caloria) {
    using caloria::WebRun;
    emscripten::class_<WebRun>("WebRun")
        .constructor<>()
        .function("dialogs", &WebRun::dialogs)
        .function("click", &WebRun::click)
        .function("choose", &WebRun::choose)
        .function("setText", &WebRun::setText)
        .function("enterValue", &WebRun::enterValue)
        .function("noteLoad", &WebRun::noteLoad)
        .function("start", &WebRun::start)
        .function("started", &WebRun::started)
        .function("steps", &WebRun::steps)
        .function("stepsRun", &WebRun::stepsRun)
        .function("key", &WebRun::key)
        .function("repaintClick", &WebRun::repaintClick)
        .function("room", &WebRun::room)
        .function("roomWidth", &WebRun::roomWidth)
        .function("roomHeight", &WebRun::roomHeight)
        .function("figures", &WebRun::figures)
        .function("report", &WebRun::report)
        .function("takeLines", &WebRun::takeLines);
}
