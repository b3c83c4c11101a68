#pragma once
// The social pages' behaviours, by the names their prefabs use.
namespace Zekora::Controllers {
void RegisterSocialComponents();
}
