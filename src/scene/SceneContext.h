#pragma once
// What the scene builders hand to each other while the scene is put together: templates
// by name, the rocket templates, and the start-up options. Builders run in a fixed order
// (see GameScene.cpp), so a builder may read what an earlier one registered.
#include <map>
#include <string>
#include <vector>

#include "platform/app/Options.h"
#include "platform/core/Scene.h"
#include "platform/core/Template.h"
#include "run/RocketTemplate.h"

namespace vm {

// Owned by the scene (as a system that does nothing per frame), so templates and rocket
// descriptions kept here live as long as the scene: controllers may keep pointers to them.
struct SceneContext : SceneSystem {
    AppOptions options;
    // Object templates by name ("aura", "asteroid", "shield", "missileBase", "missile",
    // "missileDisabler", "meteor", "indicator", "obstacleExplosion", ...).
    std::map<std::string, Template> templates;
    // Every rocket, in hangar order.
    std::vector<RocketTemplate> rockets;

    const Template* FindTemplate(const std::string& name) const {
        auto it = templates.find(name);
        return it == templates.end() ? nullptr : &it->second;
    }
};

}  // namespace vm
