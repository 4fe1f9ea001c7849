// The numbers of the editor's toolbar and menus: widget ids (the command
// buttons send theirs as commands), menu item ids and language texts. The
// commands the core performs and the ids it shares with the editor live in
// qel/core/CoreIds.h.
#pragma once

#include "qel/core/CoreIds.h"

namespace EditorIds
{
// Widgets.
const int kiParameterUnbound = 9999;
const int kiWidgetRoot = CoreIds::kiWidgetRoot;
const int kiWidgetTopBar = 100001;
const int kiWidgetBottomBar = 100002;
const int kiWidgetStore = CoreIds::kiCommandStore;
const int kiWidgetStoreTo = CoreIds::kiCommandStoreTo;
const int kiWidgetPrevious = CoreIds::kiCommandPrevious;
const int kiWidgetNext = CoreIds::kiCommandNext;
const int kiWidgetFile = 100007;
const int kiWidgetProgramName = CoreIds::kiWidgetProgramName;
const int kiWidgetProgramList = 100009;
const int kiWidgetOptions = 100016;
const int kiWidgetTempo = 100021;
const int kiWidgetCPUMeter = 100022;
const int kiWidgetMidiIndicator = CoreIds::kiWidgetMidiIndicator;
const int kiWidgetCompare = CoreIds::kiCommandCompare;
// Separators and symbols are never looked up.
const int kiWidgetAnonymous = 0;

// Language texts.
const int kiTextFile = 10011;
const int kiTextStore = 10012;
const int kiTextStoreTo = 10013;
const int kiTextOptions = 10014;
const int kiTextCompare = 10015;
const int kiTextOpen = 10016;
const int kiTextSaveProgram = 10017;
const int kiTextSaveBank = 10018;
const int kiTextNewProgram = 10019;
const int kiTextNewBank = 10020;
const int kiTextStartLearn = 10021;
const int kiTextStopLearn = 10022;
const int kiTextAudioSetup = 10023;
const int kiTextWebsite = 10024;
const int kiTextAbout = 10027;

// File popup menu items; recent files from kiFileMenuFirstRecent on.
const int kiFileMenuNewBank = 1;
const int kiFileMenuNewProgram = 2;
const int kiFileMenuOpen = 3;
const int kiFileMenuSaveBank = 4;
const int kiFileMenuSaveProgram = 5;
const int kiFileMenuFirstRecent = 6;

// Options popup menu items.
const int kiOptionsStartLearn = 1;
const int kiOptionsStopLearn = 2;
const int kiOptionsAudioSetup = 3;
const int kiOptionsAbout = 4;
const int kiOptionsWebsite = 5;

// Menu bar items (the File ids map the other way round from the popup's).
const int kiBarNewProgram = 1;
const int kiBarNewBank = 2;
const int kiBarOpen = 3;
const int kiBarSaveProgram = 4;
const int kiBarSaveBank = 5;
const int kiBarStartLearn = 6;
const int kiBarStopLearn = 7;
const int kiBarManual = 8;
const int kiBarWebsite = 9;
const int kiBarAbout = 12;
const int kiBarPreferences = 13;
// The application menu's own item, handled by the menu bar.
const int kiBarQuit = 14;
}
