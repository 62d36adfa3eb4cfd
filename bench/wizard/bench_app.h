// The one application object of the wizard's benchmarks (the wizard's
// project), made on first use and deleted at the end of main.
#pragma once

class CSlideshowApp;

CSlideshowApp& WizardBenchApp();
