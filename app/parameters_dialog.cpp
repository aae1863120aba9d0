// "Parameters": the four coefficients of the heat and the motion, each with
// its buttons, step and limits.
#include "app/dialogs.h"
#include "sim/coefficients.h"
#include "io/text_format.h"

namespace caloria {

const std::array<ParameterColumn, 4>& parameterColumns() {
    // The dialog's controls beside the coefficients' own table (its first
    // four entries, in the dialog's order).
    auto column = [](size_t i, int valueId, int largerId, int smallerId) {
        const Coefficient& c = coefficients[i];
        return ParameterColumn{c.label, c.field, valueId, largerId, smallerId, c.step, c.upperLimit, c.lowerLimit,
                               c.format};
    };
    static const std::array<ParameterColumn, 4> columns = {{
        column(0, idConductionValue, idConductionLarger, idConductionSmaller),
        column(1, idAmbientValue, idAmbientLarger, idAmbientSmaller),
        column(2, idAddedHeatValue, idAddedHeatLarger, idAddedHeatSmaller),
        column(3, idTimeValue, idTimeLarger, idTimeSmaller),
    }};
    return columns;
}

bool withinLimits(const ParameterColumn& column, double value) {
    return value >= column.lowerLimit && value <= column.upperLimit;
}

const ParameterColumn* parameterColumnOf(int valueId) {
    for (const ParameterColumn& column : parameterColumns()) {
        if (column.valueId == valueId) return &column;
    }
    return nullptr;
}

ParametersDialog::ParametersDialog(RunState& state, Console& console) : state_(state), console_(console) {}

ParametersDialog::ParametersDialog(RunState& state, Console& console, DialogServices& services)
    : state_(state), console_(console), services_(&services) {}

const DialogTemplate& ParametersDialog::dialogTemplate() const { return *findDialogTemplate(parametersTemplateId); }

bool ParametersDialog::initialise(DialogView& view) {
    // Values outside their limits (a restored state) are shown as they are.
    for (const ParameterColumn& column : parameterColumns()) {
        view.setItemText(column.valueId, formatText(column.format, (state_.*column.field).get()));
    }
    return true;
}

bool ParametersDialog::command(DialogView& view, int id, int notification) {
    if (id == idCancel) {
        // Cancel keeps every step taken; it only skips the line and the repaint.
        view.endDialog(idCancel);
        return true;
    }
    if (notification != notifyClicked) return false;
    if (id == idOk) {
        console_.print(settingsLine(state_));
        if (services_ != nullptr) services_->repaintOwner();
        view.endDialog(0);
        return false;
    }
    for (const ParameterColumn& column : parameterColumns()) {
        Relaxed<double>& field = state_.*column.field;
        double value;
        if (id == column.largerId) {
            // Strict comparisons and no snapping to the step grid: a sum that
            // lands exactly on a limit is stored as computed.
            value = column.step + field.get();
            if (value > column.upperLimit) value = column.upperLimit;
        } else if (id == column.smallerId) {
            value = field.get() - column.step;
            if (value < column.lowerLimit) value = column.lowerLimit;
        } else {
            continue;
        }
        store(view, column, value);
        return false;
    }
    return false;
}

bool ParametersDialog::enterValue(DialogView& view, int valueId, double value) {
    const ParameterColumn* column = parameterColumnOf(valueId);
    if (column == nullptr || !withinLimits(*column, value)) return false;
    store(view, *column, value);
    return true;
}

void ParametersDialog::store(DialogView& view, const ParameterColumn& column, double value) {
    // One whole store: the running simulation reads the new value next.
    state_.*column.field = value;
    view.setItemText(column.valueId, formatText(column.format, value));
}

}  // namespace caloria
