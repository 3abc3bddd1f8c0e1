#pragma once
// Program-wide switches of the shell.
extern int gShowSplash;     // the start-up splash may be shown
extern int gSwitchDS;       // "DS" given: the import wizard offers Finish early
extern int gSwitchWizardNP; // run the objects-to-mine wizard on the project opened
extern int gProjectClosing; // a project, or the program, is being closed
