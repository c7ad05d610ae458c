// One cycle of each LFO shape in a 40 x 16 box.
const SHAPE_PATHS = {
  "Sine": "M0,8 C5,-2.5 15,-2.5 20,8 S35,18.5 40,8",
  "Triangle": "M0,8 L10,1 L30,15 L40,8",
  "Saw Down": "M0,1 L20,15 L20,1 L40,15",
  "Saw Up": "M0,15 L20,1 L20,15 L40,1",
  "Square": "M0,1 L10,1 L10,15 L20,15 L20,1 L30,1 L30,15 L40,15",
  "Random": "M0,10 L7,10 L7,3 L14,3 L14,13 L21,13 L21,6 L28,6 L28,15 L34,15 L34,2 L40,2",
  "Pump": "M0,1 L1,15 C5,5 12,1.5 20,1 L21,15 C25,5 32,1.5 40,1",
};

export const SHAPE_WIDTH = 40;

export function shapePath(name) {
  return SHAPE_PATHS[name] ?? SHAPE_PATHS.Sine;
}
