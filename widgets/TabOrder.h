// The Tab order of a window built at fixed positions: the order in which a reader meets the controls.
#pragma once

class QWidget;

// Chains the focus of every control below `root` (Tab stops and controls focused by a click) in reading
// order: the children of each container by rows from top to bottom and, within a row, from left to right; a
// child that holds controls of its own (a group box, a page) is read whole before its right and lower
// neighbours. The pages of a tab widget are read one after another; hidden ones are passed over by Qt itself.
void orderTabsByReading(QWidget* root);
