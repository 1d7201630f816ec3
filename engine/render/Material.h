#pragma once

// How a primitive info is drawn: colours, render flags, blending and texture layers.
class Material {
public:
    char name[64] = {};
};
