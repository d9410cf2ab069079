// Placeholder definitions so that the library links.
#include "block_errors.h"

extern "C" {
double maxv(const double*, int) { return 0.0; }
double sumv(const double*, int) { return 0.0; }
double meanv(const double*, int) { return 0.0; }
double ss(double*, int, double) { return 0.0; }
double ssP(double*, int, double) { return 0.0; }
double ss0(double*, int, double) { return 0.0; }
double ssPmin(double*, int, double) { return 0.0; }
double ad(double*, int, double) { return 0.0; }
double adP(double*, int, double) { return 0.0; }
double ad0(double*, int, double) { return 0.0; }
double adPmin(double*, int, double) { return 0.0; }
}
