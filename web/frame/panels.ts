// The member profile and thread side panels live in the page-wide UI store; joining another team must not
// leave a panel open on a member or thread of the old one.
type Closer = () => void;
let closer: Closer = () => {};

/** The UI store registers how its panels close; the frame and the invitation page only ask. */
export function registerSidePanelCloser(next: Closer): void {
  closer = next;
}

export function closeSidePanels(): void {
  closer();
}
