// Every view of the dispatch lives with its own code; this file keeps the header's home.
#include "views/view_dispatch.h"
