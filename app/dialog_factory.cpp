// Which logic runs a dialog: by its template, for the menu's dialogs and for
// the start-up dialogs the simulation asks for.
#include "app/dialogs.h"

namespace caloria {

// Each call makes a new object that the caller owns. Apart from the message boxes, the dialogs
// work on the state and services passed in, so these must outlive the result.
std::unique_ptr<DialogLogic> makeDialogLogic(int templateId, RunState& state, Console& console,
                                             DialogServices& services) {
    switch (templateId) {
        case aboutTemplateId:
        case settingsHelpTemplateId:
            // One class serves both templates; the id passed on selects which one it shows.
            return std::make_unique<MessageDialog>(templateId);
        case fixedSizeTemplateId:
            return std::make_unique<FixedSizeDialog>(state, services);
        case randomSizeTemplateId:
            return std::make_unique<RandomSizeDialog>(state, console, services);
        case mixedSizeTemplateId:
            return std::make_unique<MixedSizeDialog>(state, console, services);
        case parametersTemplateId:
            return std::make_unique<ParametersDialog>(state, console, services);
        case populationChoiceTemplateId:
            return std::make_unique<PopulationChoiceDialog>(state, console, services);
        case loggingTemplateId:
            return std::make_unique<LoggingDialog>(state, console, services);
        default:
            return nullptr;
    }
}

// Each id returned here has its own case in makeDialogLogic, so the result can be passed straight
// to it.
int startupDialogTemplateId(StartupDialog dialog) {
    switch (dialog) {
        case StartupDialog::Logging: return loggingTemplateId;
        case StartupDialog::PopulationChoice: return populationChoiceTemplateId;
        case StartupDialog::FixedSize: return fixedSizeTemplateId;
        case StartupDialog::MixedSize: return mixedSizeTemplateId;
        case StartupDialog::RandomSize: return randomSizeTemplateId;
        case StartupDialog::Parameters: return parametersTemplateId;
    }
    // Reached only by a value outside the enumerators above. The switch has no default label, so a
    // compiler can warn when a new enumerator lacks its case.
    return parametersTemplateId;
}

}  // namespace caloria
