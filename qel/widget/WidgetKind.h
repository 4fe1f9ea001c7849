// The kinds of widget the editor creates by number.
#pragma once

enum WidgetKind : int
{
    wk_container = 0,
    wk_rotary = 1,
    wk_button = 2,
    wk_command = 3,
    wk_label = 4,
    wk_programName = 5,
    wk_cpuMeter = 6,
    wk_vuMeter = 7,
    wk_combo = 8,
    wk_tempo = 9,
    wk_polyMeter = 10
};
