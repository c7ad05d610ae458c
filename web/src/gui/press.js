// Buttons that act as soon as the main mouse button goes down, so a fast player never loses a
// press to a slightly moved click. The click that follows a mouse press is ignored (clicks are
// pointer events that name their pointer type); presses from touch, pen or the keyboard act on
// the click.
export function onPress(element, action) {
  element.addEventListener("pointerdown", (event) => {
    if (event.pointerType === "mouse" && event.button === 0) action(event);
  });
  element.addEventListener("click", (event) => {
    if (event.pointerType !== "mouse") action(event);
  });
}
