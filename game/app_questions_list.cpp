// The built-in puzzle list: a dozen games of six everyday puzzles, each a board of four rows
// (12, 14, 14 and 12 cells, blanks for empty cells) and a category. The program plays them in
// order, one game per new game, and starts again after the last.
#include <iterator>

#include "game/app_questions.h"

// Holds the built-in games as a constant two-level table: the outer index picks a game, the inner
// one a puzzle of that game, and each puzzle pairs four board rows with a category. The inner size
// is fixed, so a seventh puzzle in a game does not compile, while a missing one compiles and
// silently leaves an empty entry at the end. The rows are padded by hand to 12, 14, 14 and 12
// cells, an odd blank going to the right: TOAST in 14 cells has four blanks before it and five
// after. Words are not split across rows.
const CAppBuiltinPuzzle g_builtinPuzzles[][kBuiltinPuzzlesPerGame] = {
    {
        {{"            ", "  A PIECE OF  ", "     CAKE     ", "            "}, "PHRASE"},
        {{"            ", " WOODEN SPOON ", "              ", "            "}, "THING"},
        {{"            ", "  CITY PARK   ", "              ", "            "}, "PLACE"},
        {{"            ", " HOT BUTTERED ", "    TOAST     ", "            "}, "FOOD AND DRINK"},
        {{"            ", "  ACROSS THE  ", "    RIVER     ", "            "}, "ON THE MAP"},
        {{"            ", " WATERING THE ", "    GARDEN    ", "            "}, "WHAT ARE YOU DOING"},
    },
    {
        {{"            ", " BETTER LATE  ", "  THAN NEVER  ", "            "}, "PHRASE"},
        {{"            ", " PENCILS AND  ", "    PAPER     ", "            "}, "THINGS"},
        {{"            ", "VILLAGE BAKERY", "              ", "            "}, "PLACE"},
        {{"            ", "FRESH LEMONADE", "              ", "            "}, "FOOD AND DRINK"},
        {{"            ", "KITCHEN TABLE ", "              ", "            "}, "AROUND THE HOUSE"},
        {{"            ", "SUMMER PICNIC ", "              ", "            "}, "EVENT"},
    },
    {
        {{" TIME FLIES ", " WHEN YOU'RE  ", "  HAVING FUN  ", "            "}, "PHRASE"},
        {{"            ", " ALARM CLOCK  ", "              ", "            "}, "THING"},
        {{"            ", "TRAIN STATION ", "              ", "            "}, "PLACE"},
        {{"            ", "  APPLE PIE   ", "              ", "            "}, "FOOD"},
        {{"            ", "SCHOOL TEACHER", "              ", "            "}, "OCCUPATION"},
        {{"            ", "READING A GOOD", "     BOOK     ", "            "}, "WHAT ARE YOU DOING"},
    },
    {
        {{"            ", "EASY COME EASY", "      GO      ", "            "}, "PHRASE"},
        {{"            ", "UMBRELLA STAND", "              ", "            "}, "THING"},
        {{"            ", "FARMERS MARKET", "              ", "            "}, "PLACE"},
        {{"            ", " CUP OF COCOA ", "              ", "            "}, "FOOD AND DRINK"},
        {{"            ", "  SUNFLOWER   ", "              ", "            "}, "LIVING THING"},
        {{"            ", "BOX OFFICE AND", "   BOX KITE   ", "            "}, "SAME NAME"},
    },
    {
        {{"            ", "ONCE IN A BLUE", "     MOON     ", "            "}, "PHRASE"},
        {{"            ", "  KNIVES AND  ", "    FORKS     ", "            "}, "THINGS"},
        {{"            ", "MOUNTAIN CABIN", "              ", "            "}, "PLACE"},
        {{"            ", "VEGETABLE SOUP", "              ", "            "}, "FOOD"},
        {{"            ", "HIDE-AND-SEEK ", "              ", "            "}, "FUN AND GAMES"},
        {{"            ", "BIRTHDAY PARTY", "              ", "            "}, "EVENT"},
    },
    {
        {{"            ", "NO PLACE LIKE ", "     HOME     ", "            "}, "PHRASE"},
        {{"            ", " GARDEN HOSE  ", "              ", "            "}, "THING"},
        {{"            ", "PUBLIC LIBRARY", "              ", "            "}, "PLACE"},
        {{"            ", "ICED TEA WITH ", "    LEMON     ", "            "}, "FOOD AND DRINK"},
        {{"            ", "COMFY ARMCHAIR", "              ", "            "}, "AROUND THE HOUSE"},
        {{"            ", " BAKING BREAD ", "              ", "            "}, "WHAT ARE YOU DOING"},
    },
    {
        {{"            ", "BREAK THE ICE ", "              ", "            "}, "PHRASE"},
        {{"            ", "PAPER AIRPLANE", "              ", "            "}, "THING"},
        {{"            ", " SANDY BEACH  ", "              ", "            "}, "PLACE"},
        {{"            ", "PEANUT BUTTER ", "   SANDWICH   ", "            "}, "FOOD"},
        {{"            ", " FIREFIGHTER  ", "              ", "            "}, "OCCUPATION"},
        {{"            ", "FUN IN THE SUN", "              ", "            "}, "RHYME TIME"},
    },
    {
        {{"  ACTIONS   ", " SPEAK LOUDER ", "  THAN WORDS  ", "            "}, "PHRASE"},
        {{"            ", "  SOCKS AND   ", "    SHOES     ", "            "}, "THINGS"},
        {{"            ", " CORNER SHOP  ", "              ", "            "}, "PLACE"},
        {{"            ", "STRAWBERRY JAM", "              ", "            "}, "FOOD AND DRINK"},
        {{"            ", "  SQUIRRELS   ", "              ", "            "}, "LIVING THINGS"},
        {{"            ", "  FIREWORKS   ", "   DISPLAY    ", "            "}, "EVENT"},
    },
    {
        {{"            ", "KEEP YOUR CHIN", "      UP      ", "            "}, "PHRASE"},
        {{"            ", " KITE STRING  ", "              ", "            "}, "THING"},
        {{"            ", " CAMPING SITE ", "              ", "            "}, "PLACE"},
        {{"            ", "  BLUEBERRY   ", "    MUFFIN    ", "            "}, "FOOD"},
        {{"            ", " BOARD GAMES  ", "    NIGHT     ", "            "}, "FUN AND GAMES"},
        {{"            ", " WALKING THE  ", "     DOG      ", "            "}, "WHAT ARE YOU DOING"},
    },
    {
        {{"EVERY CLOUD ", " HAS A SILVER ", "    LINING    ", "            "}, "PHRASE"},
        {{"            ", "  TOOTHBRUSH  ", "              ", "            "}, "THING"},
        {{"            ", "   BUS STOP   ", "              ", "            "}, "PLACE"},
        {{"            ", " ORANGE JUICE ", "              ", "            "}, "FOOD AND DRINK"},
        {{"            ", "LAUNDRY BASKET", "              ", "            "}, "AROUND THE HOUSE"},
        {{"            ", "   BIG BLUE   ", "   BALLOON    ", "            "}, "SAME LETTER"},
    },
    {
        {{"            ", "PRACTICE MAKES", "   PERFECT    ", "            "}, "PHRASE"},
        {{"            ", " WOOLLY SCARF ", "              ", "            "}, "THING"},
        {{"            ", "SWIMMING POOL ", "              ", "            "}, "PLACE"},
        {{"            ", "  CHEESE AND  ", "   CRACKERS   ", "            "}, "FOOD"},
        {{"            ", "POSTAL WORKER ", "              ", "            "}, "OCCUPATION"},
        {{"            ", " SCHOOL PLAY  ", "              ", "            "}, "EVENT"},
    },
    {
        {{" THE EARLY  ", " BIRD CATCHES ", "   THE WORM   ", "            "}, "PHRASE"},
        {{"            ", "  BUCKET AND  ", "    SPADE     ", "            "}, "THINGS"},
        {{"            ", "   ICE RINK   ", "              ", "            "}, "PLACE"},
        {{"            ", "  WARM APPLE  ", "    CIDER     ", "            "}, "FOOD AND DRINK"},
        {{"            ", "   OAK TREE   ", "              ", "            "}, "LIVING THING"},
        {{"            ", " PAINTING THE ", "    FENCE     ", "            "}, "WHAT ARE YOU DOING"},
    },
};

// The count is taken from the outer dimension, so a game added to or removed from the table
// changes it with no second number to edit. It must stand below the table, because the outer size
// is left open there and is known only once the initialiser has been read. The twelve groups give
// 12, so valid game indexes run from 0 to 11 and a caller has to wrap before using index 12. It
// counts groups, not puzzles: a group with a missing puzzle still counts as a whole game. The
// value is a constant expression, so it is set before any start-up code runs.
const uint32_t g_builtinGameCount = uint32_t(std::size(g_builtinPuzzles));
