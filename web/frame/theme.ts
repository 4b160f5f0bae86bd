// The theme lives with the shared UI code, where the settings page reaches it too.
export * from '@/ui/theme';
