/*
 * Holds the one shared set of replaceable functions, built on first use.
 */
#include "SXDocumentUINeighbours.h"

SXDocumentUINeighbours& SXDocumentUINeighbours::instance() {
    static SXDocumentUINeighbours neighbours;
    return neighbours;
}
