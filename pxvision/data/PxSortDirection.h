// The sort direction shared by CPxSort and the histogram's extremum arrays.
#pragma once

// Sort direction. The histogram sorts descending for every value other than PXSD_ASCENDING;
// CPxSort sorts descending only for PXSD_DESCENDING. Each says so where it sorts.
enum PXT_SortDirection : int { PXSD_ASCENDING = 0, PXSD_DESCENDING = 1 };
