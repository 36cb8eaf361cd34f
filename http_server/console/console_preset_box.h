// The editable combo boxes over a fixed table of presets (the supported-type editor's
// extension and description). The user may pick a preset or type any text; what the box then
// holds is exactly what was picked or typed.
#pragma once

class QComboBox;

namespace console {

// Makes the box editable with its list fixed: Enter never adds the typed text to the list
// (nor picks a preset that matches it), and typing is never completed into a preset.
void MakePresetBox(QComboBox* box);

}  // namespace console
