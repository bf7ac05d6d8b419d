#pragma once
// A control's place in dialog units (see DialogUnits.h), as the layouts give it. Plain, so that
// tables of controls can live where no widget is known.

struct DuRect {
    int x;
    int y;
    int width;
    int height;
};
