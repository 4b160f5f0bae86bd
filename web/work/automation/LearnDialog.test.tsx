// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LearnDialog } from './LearnDialog';

afterEach(cleanup);

// jsdom has no modal dialogs, so the dialog's content stays out of the accessibility tree.
const button = (name: string) => screen.getByRole('button', { name, hidden: true }) as HTMLButtonElement;

describe('the Learn dialog', () => {
  it('walks three steps; a lesson without a practice ends on its first step and result', () => {
    const onClose = vi.fn();
    render(<LearnDialog page="org" onClose={onClose} />);
    screen.getByText('LEARN · 1 / 3');
    expect(button('Back').disabled).toBe(true);
    expect(screen.getAllByRole('listitem', { hidden: true })).toHaveLength(3);

    fireEvent.click(button('Next'));
    screen.getByText('LEARN · 2 / 3');
    screen.getByText('Place Helper under Mina so their reporting line is visible to the team.');
    fireEvent.click(button('Back'));
    screen.getByText('LEARN · 1 / 3');
    fireEvent.click(button('Next'));
    fireEvent.click(button('Next'));

    screen.getByText('LEARN · 3 / 3');
    screen.getByText(
      'Open a member’s profile to see their manager. Link a new bot from Bots first. Only team admins can change reporting lines.',
    );
    expect(screen.queryByRole('button', { name: 'Next', hidden: true })).toBeNull();
    fireEvent.click(button('Got it'));
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('practises an approval on screen only', () => {
    render(<LearnDialog page="approvals" onClose={() => {}} />);
    fireEvent.click(button('Next'));
    fireEvent.click(button('Next'));
    screen.getByText('Practice only · not a real request');
    fireEvent.click(button('Deny example'));
    expect(screen.getByRole('status', { hidden: true }).textContent).toBe(
      'Example denied. Leave a reason on a real request, then DM your bot if you want another approach.',
    );
  });
});
