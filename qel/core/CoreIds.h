// The numbers the plug-in core shares with the language table, the editor
// and its toolbar: message ids, widget and image ids and command ids.
#pragma once

namespace CoreIds
{
// Language texts.
const int kiMessageNotInitialised = 10002;
const int kiMessageNoPreferences = 10003;
const int kiTextInitialProgramName = 10004;
const int kiMessageNoProgramData = 10007;
const int kiMessageProgramNotLoaded = 10008;
const int kiMessageFileNotOpened = 10009;
const int kiMessageCannotWrite = 10010;
const int kiMessagePreferencesSetAside = 10039;
const int kiTextOpenTitle = 10028;
const int kiTextSaveProgramTitle = 10029;
const int kiTextSaveBankTitle = 10030;
const int kiTextAboutTitle = 10035;
const int kiTextReplaceQuestion = 10046;
const int kiMessageNoManual = 10038;
const int kiMessageNotShown = 10037;

// Widgets and images of the editor.
const int kiWidgetRoot = 100000;
const int kiWidgetProgramName = 100008;
const int kiWidgetMidiIndicator = 100024;
const int kiImageMidiOn = 10001;
const int kiImageMidiOff = 10002;
const int kcMidiFlashSteps = 5;

// Commands the core performs itself.
const int kiCommandStore = 100003;
const int kiCommandStoreTo = 100004;
const int kiCommandPrevious = 100005;
const int kiCommandNext = 100006;
const int kiCommandOpen = 100010;
const int kiCommandSaveBank = 100011;
const int kiCommandSaveProgram = 100012;
const int kiCommandOpenRecent = 100013;
const int kiCommandNewBank = 100014;
const int kiCommandNewProgram = 100015;
const int kiCommandLearnOn = 100017;
const int kiCommandLearnOff = 100018;
const int kiCommandAudioSetup = 100019;
const int kiCommandAbout = 100027;
const int kiCommandManual = 100029;
const int kiCommandWebsite = 100032;
const int kiCommandCompare = 100033;
}
