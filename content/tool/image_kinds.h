// Manifest kinds for pictures: "image" ('aPLN' from a PNG) and "blobset" ('aBST' from PNG
// files or a sheet of cells); their dumps describe each resource and, when a folder is set,
// write its decoded pictures there as PNG.
#pragma once

#include <string>

// Folder that `vzpack dump` writes decoded images and blobs into; empty = no pictures.
void VZSetPictureDumpDir(const std::string& dir);
