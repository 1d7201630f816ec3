#pragma once

#include "core/ErrorCode.h"
#include "script/ResourceHeader.h"

class ContentFile;

// The shared, loaded form of one mesh file, used by every mesh object that names it.
class MasterMesh : public ResourceHeader {
};

// Reads the mesh file open in file into mesh.
ERROR_CODE ReadMeshFile(MasterMesh& mesh, ContentFile& file);
