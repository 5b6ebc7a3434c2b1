// Export and import of the listener's lists (docs/library-format.md).
#pragma once
