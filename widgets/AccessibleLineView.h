// A line view as assistive technology reads it: read-only multi-line text with a caret and a selection,
// each line's kind among its attributes.
#pragma once

// Installs the accessibility of every LineView; the views call it when made, the first call counts.
void registerAccessibleLineView();
