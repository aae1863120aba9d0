// "Settings help" and "About": boxes of text that OK or Cancel close.
#include "app/dialogs.h"

namespace caloria {

MessageDialog::MessageDialog(int templateId)
    : template_(*findDialogTemplate(templateId == settingsHelpTemplateId ? settingsHelpTemplateId : aboutTemplateId)) {}

const DialogTemplate& MessageDialog::dialogTemplate() const { return template_; }

bool MessageDialog::initialise(DialogView&) { return true; }

bool MessageDialog::command(DialogView& view, int id, int) {
    if (id != idOk && id != idCancel) return false;
    view.endDialog(id);
    return true;
}

}  // namespace caloria
