#pragma once
// Registers every window the ribbon and the start page open; the program
// and the start-up bench link the same set through this.
void InstallClientWindows();
