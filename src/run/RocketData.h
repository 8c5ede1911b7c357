#pragma once
// The description of one rocket: editor data held by the flight component of each rocket
// template (loaded from assets/rockets.json).
#include <cstdint>
#include <string>

namespace vm {

struct RocketData {
    std::string name;
    std::string description;
    int32_t price = 0;  // auras
    float speed = 0;    // world units per second along x
    float agility = 0;  // vertical reach factor
    bool ifBought = false;
};

}  // namespace vm
