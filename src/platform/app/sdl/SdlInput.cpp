/*
 * Drains SDL's event queue once a frame, feeding keys, mouse and touches to Input, and focus
 * changes and quit requests to App. Positions become drawable pixels with y counted from the
 * bottom. The window must be set and RefreshSize called before the first poll, because mouse
 * positions depend on the scale it stores.
 */
#include "SdlInput.h"

#include "../../core/Screen.h"
#include "../../input/Input.h"
#include "../App.h"

namespace vm {

namespace {
// Key::Count is only a filler for unmapped keys; callers must check known before feeding the
// result to Input.
Key MapKey(SDL_Keycode k, bool& known) {
    known = true;
    switch (k) {
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_w:
            return Key::W;
        case SDLK_s:
            return Key::S;
        case SDLK_a:
            return Key::A;
        case SDLK_d:
            return Key::D;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
            return Key::Return;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Escape;
        default:
            known = false;
            return Key::Count;
    }
}

}  // namespace

void SdlInput::PollInput() {
    Input::BeginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                App::RequestQuit();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) RefreshSize();
                // The game pauses while it is not in front.
                if (followFocus && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    App::SetFocused(false);
                if (followFocus && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                    App::SetFocused(true);
                break;
            // Going to the background pauses the game whatever followFocus says.
            case SDL_APP_WILLENTERBACKGROUND:
                App::SetFocused(false);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                App::SetFocused(true);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                bool known;
                Key k = MapKey(e.key.keysym.sym, known);
                // A held key makes SDL send repeated key-downs; dropping them leaves one press and
                // one release.
                if (known && !e.key.repeat) Input::FeedKey(k, e.type == SDL_KEYDOWN);
                break;
            }
            case SDL_MOUSEMOTION:
                // Mouse events that SDL makes from touches are skipped, or one finger would count
                // both as a touch and as the mouse.
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    Input::FeedMouseMove(ToScreen(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID) {
                    // The position goes in before the button, so the press lands where the click
                    // happened.
                    Input::FeedMouseMove(ToScreen(e.button.x, e.button.y));
                    // Left is 0 and right is 1; the middle and any side buttons share 2.
                    int b = e.button.button == SDL_BUTTON_LEFT    ? 0
                            : e.button.button == SDL_BUTTON_RIGHT ? 1
                                                                  : 2;
                    Input::FeedMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
                }
                break;
            // SDL counts y from the top, so it is flipped: 0.25 on a drawable 720 high gives 0.75
            // * 720 = 540.
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger coordinates are normalised; scale them to the drawable.
                Vec2 p{e.tfinger.x * Screen::width, (1.f - e.tfinger.y) * Screen::height};
                int id = static_cast<int>(e.tfinger.fingerId);
                // A touch is not the primary pointer: a finger on a button must
                // not also steer the rocket (steering reads a pressed pointer
                // without asking the UI).
                if (e.type == SDL_FINGERDOWN)
                    Input::FeedTouchDown(id, p);
                else if (e.type == SDL_FINGERMOTION)
                    Input::FeedTouchMove(id, p);
                else
                    Input::FeedTouchUp(id, p);
                break;
            }
            default:
                break;
        }
    }
    if (App::inputHook) App::inputHook();
}

void SdlInput::RefreshSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    // A zero size leaves the last good Screen size in place.
    if (w > 0 && h > 0) {
        Screen::width = w;
        Screen::height = h;
    }
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    // A 2560 pixel drawable in a window 1280 units wide gives a scale of 2. The test avoids
    // dividing by zero.
    scaleX = ww > 0 ? float(w) / ww : 1.f;
    scaleY = wh > 0 ? float(h) / wh : 1.f;
}
// With Screen::height 1440 and scaleY 2, a mouse y of 100 becomes 1440 - 200 = 1240.
Vec2 SdlInput::ToScreen(int x, int y) const {
    return {x * scaleX, Screen::height - y * scaleY};
}

}  // namespace vm
