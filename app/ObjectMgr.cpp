#include "ObjectMgr.h"

TObjectManager::TObjectManager(TComponent* owner) : TForm(owner) {}

TObjectManager::~TObjectManager() = default;
