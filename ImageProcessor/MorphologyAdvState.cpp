#include "ImageProcessor/MorphologyAdvState.h"

MorphologyAdvState::MorphologyAdvState() = default;

MorphologyAdvState::~MorphologyAdvState() = default;
