#pragma once
// Material effects: the two effect tables (one from a file named by archive file id, one by
// name), a model's four active effect ids and the key they pack into, the effect layers laid
// over layered materials and the per-material entries that replace binary materials.

#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/Mmet/MmetRead.h"

#include <stdint.h>

#include <vector>

class CModel;
class CModelMtls;
class ModelGeometry;
typedef HandleRec* HModel;

struct ModelEffectTable {
    std::vector<uint8_t> buffer;
    MmetData data;
    bool loaded = false;
    std::vector<HGrTexture> textures;       // one per texture entry
    std::vector<HGrTexture> colorTextures;  // one per colour entry
};

constexpr uint32_t MODEL_EFFECT_ID_MAX = 255;
constexpr uint32_t MODEL_EFFECT_SLOTS = 4;
constexpr uint32_t MODEL_EFFECTS_UI_FILE_ID = 206255;

// The table a geometry uses: by name for a model file named by an ordinary path.
ModelEffectTable* ModelEffectGetTable(const ModelGeometry* geometry);
ModelEffectTable* ModelEffectGetTableById();
ModelEffectTable* ModelEffectGetTableByName();

// Clears both tables, then loads the one of the file id (0: none) and the one of the name
// (null: none).
void ModelEffectsLoad(uint32_t fileId, const char16_t* name);
// Reads the file into the table; a file that cannot be read or is malformed is logged and
// leaves the table empty.
void ModelEffectsInitialize(ModelEffectTable* table, const char16_t* path);
void ModelEffectsClear(ModelEffectTable* table);
void ModelEffectsClearAll();
// The stored layer words in the graphics form: ops and flags words as the model file's.
void ModelConvertEffectLayers(MmetData* data);

// The four ids as one word, the largest id in the low byte.
uint32_t ModelEffectPackKey(const uint8_t ids[MODEL_EFFECT_SLOTS]);
uint32_t IModelEffectKey(const CModel* model);
// Inserts the id in descending order; false when nothing changed.
bool ModelEffectInsertId(uint8_t ids[MODEL_EFFECT_SLOTS], uint32_t id);
bool ModelEffectRemoveId(uint8_t ids[MODEL_EFFECT_SLOTS], uint32_t id);

// Nothing on an unbuilt model or an unchanged set of ids; an id above 255 stops.
void ModelAddEffect(HModel model, uint32_t id);
void ModelRemoveEffect(HModel model, uint32_t id);
void IModelAddEffect(CModel* model, uint32_t id);
void IModelRemoveEffect(CModel* model, uint32_t id);

// Appends the record's layers for the key while the count is below 16 (the rest dropped),
// ORs its out-flags, and gives the record; false when the table has no data or no record.
bool ModelEffectAppendLayers(const ModelEffectTable* table, uint32_t key, uint32_t* count, HGrTexture* textures,
                             uint32_t* ops, uint32_t* flags, int32_t* args, int32_t* transforms,
                             uint32_t texTransformIndex, uint32_t* outFlags, const MmetEffect** record);

// The per-material entry of the key for a binary material of the geometry.
enum ModelEffectEntryResult : uint32_t {
    MODEL_EFFECT_ENTRY_FOUND = 0,
    MODEL_EFFECT_ENTRY_NO_RECORD = 1,    // no record for the key (or no table)
    MODEL_EFFECT_ENTRY_NO_MATERIAL = 2,  // the material is not listed, or its entry is empty
    MODEL_EFFECT_ENTRY_NOT_RELATIVE = 3, // by name: the path lies outside the art root
};
ModelEffectEntryResult ModelEffectFindEntry(const ModelEffectTable* table, uint32_t key, const ModelGeometry* geometry,
                                            uint32_t binaryMtl, const MmetEntry** entry, char16_t* relative,
                                            unsigned relativeChars);

// Sets the type-3 constants of the set's entries on the model's submodels.
void IModelEffectApplyConstants(CModel* model, const CModelMtls* set);
// The effect texture transform after the skeleton's animated ones.
void IModelEffectSetTexTransform(CModel* model);
