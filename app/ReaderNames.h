// Names for assistive technology of the controls that show no label of their own: what their place on the
// page tells a sighted reader. Every other control is named from what it shows (widgets/AccessibleNames.h).
#pragma once

class QWidget;

void nameUnlabelledControls(QWidget& window);
