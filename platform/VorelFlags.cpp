/*
 * Defines the shell's global switches, each starting at 0.
 */
#include "platform/VorelFlags.h"

int gShowSplash = 0;
int gSwitchDS = 0;
int gSwitchWizardNP = 0;
int gProjectClosing = 0;
