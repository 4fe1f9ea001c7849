#pragma once

class CModuleRegistry;

// Registers the engine's own module classes under their type ids.
void RegisterEngineModules(CModuleRegistry& registry);
