// The gestures TapGestureControl tells apart; a touch sequence keeps its
// gesture until every finger is lifted.
public enum TapGestureState
{
    Idle = 0,
    FirstFingerDown = 1,
    MovingCharacter = 2,
    TwoFingersDown = 3,
    Pinching = 4,
    Twisting = 5,
    WaitingForRelease = 6,
}
