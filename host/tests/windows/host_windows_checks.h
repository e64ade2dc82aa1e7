#pragma once

// The groups of checks of the host's Windows test program.
namespace kaliro::win32host::testing {

// Conversions, scaling, the FWPM records and the system texts.
void checkConversionsAndRecords();
// The main window in this process: creation, its messages, theme and links.
void checkMainWindow();
// The single-instance lock and the hand-over between processes.
void checkInstances(const wchar_t* program);

// The modes of the program when it runs as a child of itself (KALIRO_HOST_TEST_MODE).
int runAsInstance();
// The first instance, started with its own link, whose application listens late.
int runAsFirstInstance(const wchar_t* program);
int writeArguments(const wchar_t* outputPath);

}  // namespace kaliro::win32host::testing
