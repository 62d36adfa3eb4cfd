// The application object the wizard's benchmarks share: the project the
// windows show, made on first use with the program's registrations and
// deleted at the end of main.
#pragma once

class CSlideshowApp;

CSlideshowApp& BenchApp();
void DeleteBenchApp();
